// Screens not built yet: each creator leaves its screen out.
#include "screens/frontend/front_end_screen_set.h"

void FrontEndScreenSet::CreateMainMenu(int) {}
void FrontEndScreenSet::CreateChapterScreen(int) {}
void FrontEndScreenSet::CreateLoadGameScreen(int) {}
void FrontEndScreenSet::CreateQuizDialog(int) {}
void FrontEndScreenSet::CreateCharacterCreation(int) {}
