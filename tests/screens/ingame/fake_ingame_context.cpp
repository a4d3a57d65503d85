#include "tests/screens/ingame/fake_ingame_context.h"

#include "screens/ingame/character_state_screen.h"
#include "screens/ingame/game_settings_screen.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/quiz_dialog.h"
#include "screens/ingame/team_result_board.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace ingame_test {

namespace {

void MovePointerToCentre(const UiPoint& p, const UiSize& s) {
    UiMoveCursorTo(UiMsgMouseMove, p.x + s.width / 2, p.y + s.height / 2);
}

}  // namespace

void FakeInGameContext::SetRows(std::vector<std::vector<int>> r, UiHandle focus) {
    rows = std::move(r);
    row = 0;
    column = 0;
    UiSendMessage(focus, UiMsgSetFocus, 1, 0);
}

void FakeInGameContext::FocusHudMenu(int button) {
    rows = {{10058, 10059, 10060, 10061}};
    row = 0;
    if (button >= 1 && button <= 4) column = button - 1;
    hudButton = button;
}

void FakeInGameContext::FocusCharacterState() {
    SetRows({{CharacterStateScreen::kBaseTab, CharacterStateScreen::kWeaponTab}}, InGameW().stateRoot);
    PointAtControl(UiFindChild(InGameW().stateBasePage, CharacterStateScreen::kBaseTab));
}

void FakeInGameContext::FocusNotes() {
    SetRows({{NotesScreen::kTitleList}}, InGameW().notesList);
    std::vector<UiHandle> labels;
    UiSendMessage(InGameW().notesList, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    if (!labels.empty()) PointAtControl(labels[0]);
    int32_t count = 0;
    UiSendMessage(InGameW().notesList, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    if (count > 0) {
        UiSendMessage(InGameW().notesList, UiMsgListSetHighlight, 0, 0);
        UiSendMessage(InGameW().notesList, UiMsgListSelect, 0, 0);
    }
}

void FakeInGameContext::FocusSystemMenu() {
    SetRows({{50001}, {50002}, {50003}}, InGameW().systemMenuRoot);
    PointAtControl(UiFindChild(InGameW().systemMenuRoot, 50001));
    ++systemMenuFocused;
}

void FakeInGameContext::FocusGameQuiz() {
    SetRows({{QuizDialog::kNo, QuizDialog::kYes}}, InGameW().quizRoot);
    PointAtControl(UiFindChild(InGameW().quizPanel, QuizDialog::kNo));
    QuizDialog::SetHighlight(QuizDialog::kNo, 0);
    QuizDialog::SetHighlight(QuizDialog::kYes, 0);
}

void FakeInGameContext::FocusGameSettings() {
    using S = GameSettingsScreen;
    SetRows({{S::kTitle}, {S::kGamma}, {S::kMusic}, {S::kSound}, {S::kDefaults, S::kApply, S::kClose}},
            InGameW().settingsRoot);
    PointAtControl(UiFindChild(InGameW().settingsPanel, S::kTitle));
    for (int id = S::kDefaults; id <= S::kClose; ++id) S::SetHighlight(id, 0);
}

void FakeInGameContext::FocusTeamBoard() {
    using T = TeamScreen;
    SetRows({{T::kFirstOption, T::kSecondOption, T::kRepeatOption}, {T::kLeave}}, InGameW().teamPanel);
    PointAtControl(UiFindChild(InGameW().teamPanel, T::kFirstOption));
}

int FakeInGameContext::FocusRowLength() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    return static_cast<int>(rows[static_cast<size_t>(row)].size());
}

int FakeInGameContext::FocusControl() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const auto& r = rows[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : 0;
}

int FakeInGameContext::FocusNextColumn() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    column = column < FocusRowLength() - 1 ? column + 1 : 0;
    return FocusControl();
}

int FakeInGameContext::FocusPrevColumn() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    column = column < 1 ? FocusRowLength() - 1 : column - 1;
    return FocusControl();
}

int FakeInGameContext::FocusPrevRow() {
    if (rows.empty()) return 0;
    const int n = static_cast<int>(rows.size());
    row = row < 1 || row >= n ? n - 1 : row - 1;
    if (column > FocusRowLength() - 1) column = FocusRowLength() - 1;
    return FocusControl();
}

int FakeInGameContext::FocusNextRow() {
    if (rows.empty()) return 0;
    const int n = static_cast<int>(rows.size());
    row = row >= 0 && row < n - 1 ? row + 1 : 0;
    if (column > FocusRowLength() - 1) column = FocusRowLength() - 1;
    return FocusControl();
}

void FakeInGameContext::PointAtControl(UiHandle h) {
    if (!UiManager::Instance().LookupWidget(h)) return;
    UiPoint p;
    UiSize s;
    UiSendMessage(h, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    UiSendMessage(h, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    MovePointerToCentre(p, s);
}

void FakeInGameContext::PointAtSliderThumb(UiHandle slider) {
    if (!UiManager::Instance().LookupWidget(slider)) return;
    UiPoint p;
    UiSize s;
    UiSendMessage(slider, UiMsgGetThumbPosition, reinterpret_cast<UiParam>(&p), 0);
    UiSendMessage(slider, UiMsgGetThumbSize, reinterpret_cast<UiParam>(&s), 0);
    MovePointerToCentre(p, s);
}

void FakeInGameContext::PressAtPointer() {
    UiPoint p;
    UiGetDragLayerPosition(&p);
    UiMoveCursorTo(UiMsgLButtonDown, p.x, p.y);
}

void FakeInGameContext::SetGammaAndVolumes(int g, int m, int s) {
    gamma = g;
    music = m;
    sound = s;
    ++applied;
}

void FakeInGameContext::CreateWindows(int mode) {
    UiSetDisplayMode(mode);
    InGameW().displayMode = mode;
    InGameW().context = this;
    CharacterStateScreen::Create(mode);
    GameSettingsScreen::Create(mode);
    QuizDialog::Create(mode);
    NotesScreen::Create(mode);
    TeamScreen::Create(mode);
    // The system menu's root with its three buttons, for the windows that come back to it.
    const UiHandle menu = UiCreateWidget(UiTypeImage, nullptr, UiScale(768, mode), UiScale(432, mode), 234,
                                         234, 0, 0, 0, nullptr, &kGameScreenStyle);
    for (int k = 0; k < 3; ++k)
        UiCreateWidget(UiTypePushButton, nullptr, 29, 30 + 60 * k, 176, 48, 0, 50001 + k, menu, nullptr,
                       &kGameScreenStyle);
    InGameW().systemMenuRoot = menu;
    InGameW().systemMenuOpen = 1;
}

void FakeInGameContext::DestroyWindows() {
    GameScreenHandles& w = InGameW();
    for (UiHandle root : {w.stateRoot, w.notesRoot, w.quizRoot, w.systemMenuRoot, w.settingsRoot, w.teamRoot})
        UiDestroyWidget(root);
    w = GameScreenHandles{};
}

}  // namespace ingame_test
