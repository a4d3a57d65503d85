/*
 * Drives the in-game windows for tests through the focus and pointer functions the screens use
 * themselves. Each focus or pointer override that has a free function of the same name forwards to
 * it, and the leading :: is what stops the method from calling itself. Position reads and writes
 * go straight to the one grid behind Focus(). CreateWindows fills the shared handle record that
 * Windows() returns, and DestroyWindows takes the roots back from that record, so the two are used
 * as a pair.
 */
#include "tests/screens/ingame/fake_ingame_context.h"

#include "screens/ingame/character_state_screen.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_settings_screen.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/quiz_dialog.h"
#include "screens/ingame/team_result_board.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace ingame_test {

// The focus sets, their steps and the pointer moves are the screen set's
// own (the product's builders over the one focus grid); the fake only notes
// where the focus went back to.
void FakeInGameContext::FocusHudMenu(int button) {
    ::FocusHudMenu(*this, button);
    hudButton = button;
}

void FakeInGameContext::FocusCharacterState() {
    ::FocusCharacterState(*this);
}

void FakeInGameContext::FocusNotes() {
    ::FocusNotes(*this);
}

void FakeInGameContext::FocusSystemMenu() {
    ::FocusSystemMenu(*this);
    ++systemMenuFocused;
}

void FakeInGameContext::FocusGameQuiz() {
    ::FocusGameQuiz(*this);
}

void FakeInGameContext::FocusGameSettings() {
    ::FocusGameSettings(*this);
}

void FakeInGameContext::FocusTeamBoard() {
    ::FocusTeamBoard(*this);
}

int FakeInGameContext::FocusRow() {
    // Gives -1 when the grid has no current row, whatever number its row field holds.
    return Focus().HasRow() ? Focus().row : -1;
}

int FakeInGameContext::FocusColumn() {
    return Focus().column;
}

int FakeInGameContext::FocusRowLength() {
    return Focus().RowLength();
}

int FakeInGameContext::FocusControl() {
    return Focus().Current();
}

// Stores both indices without a range check and without moving the pointer.
void FakeInGameContext::SetFocusPosition(int r, int c) {
    Focus().row = r;
    Focus().column = c;
}

int FakeInGameContext::FocusNextColumn() {
    return ::FocusNextColumn(*this);
}

int FakeInGameContext::FocusPrevColumn() {
    return ::FocusPrevColumn(*this);
}

int FakeInGameContext::FocusPrevRow() {
    return ::FocusPrevRow(*this);
}

int FakeInGameContext::FocusNextRow() {
    return ::FocusNextRow(*this);
}

void FakeInGameContext::PointAtControl(UiHandle h) {
    ::PointAtControl(Ui(), h);
}

void FakeInGameContext::PointAtSliderThumb(UiHandle slider) {
    ::PointAtSliderThumb(Ui(), slider);
}

void FakeInGameContext::PressAtPointer() {
    ::PressAtPointer(Ui());
}

// The counter tells a second call with equal values from no call at all.
void FakeInGameContext::SetGammaAndVolumes(int g, int m, int s) {
    gamma = g;
    music = m;
    sound = s;
    ++applied;
}

void FakeInGameContext::CreateWindows(int mode) {
    // The resources and the handle record get the mode first, so the Create calls below already
    // find it in both.
    Ui().Resources().SetMode(mode);
    Windows().displayMode = mode;
    CharacterStateScreen::Create(*this, mode);
    GameSettingsScreen::Create(*this, mode);
    QuizDialog::Create(*this, mode);
    NotesScreen::Create(*this, mode);
    TeamScreen::Create(*this, mode);
    // The system menu's root with its three buttons, for the windows that come back to it.
    const UiHandle menu = Ui().CreateWidget(UiTypeImage, nullptr, UiScale(768, mode), UiScale(432, mode), 234,
                                            234, 0, 0, 0, nullptr, &kGameScreenStyle);
    // The buttons land at y 30, 90 and 150 with ids 50001 to 50003.
    for (int k = 0; k < 3; ++k)
        Ui().CreateWidget(UiTypePushButton, nullptr, 29, 30 + 60 * k, 176, 48, 0, 50001 + k, menu, nullptr,
                          &kGameScreenStyle);
    Windows().systemMenuRoot = menu;
    Windows().systemMenuOpen = 1;
    // Comes last, when the windows that are handed this context exist.
    AdoptWindows();
}

void FakeInGameContext::DestroyWindows() {
    GameScreenHandles& w = Windows();
    for (UiHandle root : {w.stateRoot, w.notesRoot, w.quizRoot, w.systemMenuRoot, w.settingsRoot, w.teamRoot})
        Ui().DestroyWidget(root);
    // Clears the child handles and open flags too, so nothing still names a destroyed widget when
    // CreateWindows runs again.
    w = GameScreenHandles{};
}

}  // namespace ingame_test
