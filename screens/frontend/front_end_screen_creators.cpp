// The screen set's creators of the five screens built in this folder.
#include "screens/front_end_context.h"
#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/front_end_screen_set.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"

// The creators keep nothing themselves: each hands the set's context and the display mode to a
// static function of its screen. front_end_screen_stubs.cpp defines the same five members with
// empty bodies, so a program can link only one of the two files.
void FrontEndScreenSet::CreateMainMenu(int displayMode) {
    MainMenuScreen::Create(context_, displayMode);
}
void FrontEndScreenSet::CreateChapterScreen(int displayMode) {
    ChapterScreen::CreateRoot(context_, displayMode);
}
void FrontEndScreenSet::CreateLoadGameScreen(int displayMode) {
    LoadGameScreen::CreateRoot(context_, displayMode);
}
void FrontEndScreenSet::CreateQuizDialog(int displayMode) {
    FrontEndQuizDialog::CreateRoot(context_, displayMode);
}
void FrontEndScreenSet::CreateCharacterCreation(int displayMode) {
    CharacterCreationScreen::CreateRoot(context_, displayMode);
}
