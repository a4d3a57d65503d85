#include "tests/screens/frontend/fake_front_end.h"

#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/character_creation.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"

namespace screens_test {

namespace {

void MoveBy(UiHandle h, int dx, int dy) {
    UiPoint p;
    UiSendMessage(h, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
    p.x += dx;
    p.y += dy;
    UiSendMessage(h, UiMsgSetPosition, reinterpret_cast<UiParam>(&p), 0);
}

// The slide timers only run while a fake is installed.
FrontEndWords& FakeWords() {
    return FrontEndCtx()->Words();
}

template <int dx, int dy>
int SlideNow(UiHandle h, int n) {
    if (n >= 10) return 0;
    MoveBy(h, dx, dy);
    return 1;
}

template <int dx, int dy>
int SlideLater(UiHandle h, int n) {
    if (n >= 11 && n <= 20) MoveBy(h, dx, dy);
    if (n == 22) FakeWords().menuReady = 1;
    return n < 22;
}

int ShowAfterSlide(UiHandle h, int n) {
    if (n == 21) UiSendMessage(h, UiMsgShow, 1, 0);
    if (n == 22) FakeWords().menuReady = 1;
    return n < 22;
}
int HideAfterSlide(UiHandle h, int n) {
    if (n == 11) UiSendMessage(h, UiMsgShow, 0, 0);
    return n < 11;
}
int HideAfterDelay(UiHandle h, int n) {
    if (n == 21) UiSendMessage(h, UiMsgShow, 0, 0);
    if (n == 22) FakeWords().menuReady = 1;
    return n < 22;
}

UiPoint Centre(UiHandle h) {
    UiPoint p;
    UiSize s;
    UiSendMessage(h, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    UiSendMessage(h, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    return UiPoint{p.x + s.width / 2, p.y + s.height / 2};
}

}  // namespace

void FakeSaveSlots::SetPreviewVisible(int on) {
    FakeWords().previewShown = static_cast<uint8_t>(on != 0);
}

void FakeFrontEnd::Slide(UiHandle widget, FrontEndSlide kind) {
    TimerCallback cb = nullptr;
    switch (kind) {
        case FrontEndSlide::kLeft:
            cb = SlideNow<-100, 0>;
            break;
        case FrontEndSlide::kRight:
            cb = SlideNow<100, 0>;
            break;
        case FrontEndSlide::kUp:
            cb = SlideNow<0, -100>;
            break;
        case FrontEndSlide::kDown:
            cb = SlideNow<0, 100>;
            break;
        case FrontEndSlide::kDelayedLeft:
            cb = SlideLater<-100, 0>;
            break;
        case FrontEndSlide::kDelayedRight:
            cb = SlideLater<100, 0>;
            break;
        case FrontEndSlide::kDelayedUp:
            cb = SlideLater<0, -100>;
            break;
        case FrontEndSlide::kDelayedDown:
            cb = SlideLater<0, 100>;
            break;
        case FrontEndSlide::kShowAfterSlide:
            cb = ShowAfterSlide;
            break;
        case FrontEndSlide::kHideAfterSlide:
            cb = HideAfterSlide;
            break;
        case FrontEndSlide::kHideAfterDelay:
            cb = HideAfterDelay;
            break;
    }
    UiSendMessage(widget, UiMsgSetTimer, reinterpret_cast<UiParam>(cb), 0);
}

void FakeFrontEnd::SetMenuPreviewState(FrontEndPreviewScreen screen, int on) {
    if (screen == kPreviewLoad && on) {
        slots.SetPreviewVisible(0);
        LoadGameScreen::SelectSlot(-1);
    }
    if (screen == kPreviewCreation && on) {
        slots.SetPreviewVisible(1);
        SetPreviewJobAndType(1, 1);
        Words().descriptionRefreshPending = 1;
    }
}

void FakeFrontEnd::CentrePointer() {
    const int mode = Words().displayMode;
    UiMoveCursorTo(UiMsgMouseMove, UiScale(512, mode), UiScale(384, mode));
}

void FakeFrontEnd::PointAtControl(UiHandle parent, int id) {
    const UiHandle h = UiFindChild(parent, id);
    if (!h) return;
    const UiPoint c = Centre(h);
    UiMoveCursorTo(UiMsgMouseMove, c.x, c.y);
}

void FakeFrontEnd::ClickAtPointer() {
    UiPoint p;
    UiGetDragLayerPosition(&p);
    UiMoveCursorTo(UiMsgLButtonDown, p.x, p.y);
}

int FakeFrontEnd::At() const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const auto& r = rows[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : 0;
}

int FakeFrontEnd::FocusRight() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const int l = static_cast<int>(rows[static_cast<size_t>(row)].size());
    column = column < l - 1 ? column + 1 : 0;
    return At();
}

int FakeFrontEnd::FocusLeft() {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const int l = static_cast<int>(rows[static_cast<size_t>(row)].size());
    column = column < 1 ? l - 1 : column - 1;
    return At();
}

int FakeFrontEnd::FocusUp() {
    if (rows.empty()) return 0;
    const int n = static_cast<int>(rows.size());
    row = row < 1 ? n - 1 : row - 1;
    const int l = static_cast<int>(rows[static_cast<size_t>(row)].size());
    if (column > l - 1) column = l - 1;
    return At();
}

int FakeFrontEnd::FocusDown() {
    if (rows.empty()) return 0;
    const int n = static_cast<int>(rows.size());
    row = (row >= 0 && row < n - 1) ? row + 1 : 0;
    const int l = static_cast<int>(rows[static_cast<size_t>(row)].size());
    if (column > l - 1) column = l - 1;
    return At();
}

void FakeFrontEnd::SetRows(std::vector<std::vector<int>> r, int startRow, int startColumn) {
    rows = std::move(r);
    row = startRow;
    column = startColumn;
}

void FakeFrontEnd::FocusMainMenu() {
    SetRows({{10014}, {10015}, {10016}, {10017}, {10018}}, -1, 0);
    UiSendMessage(Words().mainMenuRoot, UiMsgSetFocus, 1, 0);
    CentrePointer();
    for (int id = 10014; id <= 10018; ++id) MainMenuScreen::SetHighlight(id, 0);
}

void FakeFrontEnd::FocusQuizDialog() {
    SetRows({{20003, 20002}}, 0, 0);
    UiSendMessage(Words().quizRoot, UiMsgSetFocus, 1, 0);
    // The keyboard starts on "no": the pointer rests on it.
    PointAtControl(Words().quizRoot, 20003);
}

void FakeFrontEnd::FocusLoadGame() {
    SetRows({{30003}, {30004}, {30005}, {30006}, {30007}, {30017, 30018, 30019, 30020}}, 0, 0);
    UiSendMessage(Words().loadRoot, UiMsgSetFocus, 1, 0);
    CentrePointer();
}

void FakeFrontEnd::FocusCharacterCreation() {
    SetRows({{60009, 60013}, {60010, 60014}, {60011, 60015}, {60012, 60016}, {60008}, {60020, 60021, 60022}},
            0, 0);
    UiSendMessage(Words().creationRoot, UiMsgSetFocus, 1, 0);
    CentrePointer();
}

void FakeFrontEnd::FocusChapterList() {
    SetRows({{12001}}, 0, 0);
    UiSendMessage(Words().chapterList, UiMsgSetFocus, 1, 0);
    CentrePointer();
    int32_t n = 0;
    UiSendMessage(Words().chapterList, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
    if (n > 0) UiSendMessage(Words().chapterList, UiMsgListSetHighlight, 0, 0);
}

void FakeFrontEnd::FocusChapterBack() {
    SetRows({{12004}}, 0, 0);
    UiSendMessage(Words().chapterList, UiMsgKillFocus, 1, 0);
    UiSendMessage(Words().chapterRoot, UiMsgSetFocus, 1, 0);
    const int mode = Words().displayMode;
    UiMoveCursorTo(UiMsgMouseMove, UiScale(176, mode), UiScale(676, mode));
}

void FakeFrontEnd::OpenMenu(int mode) {
    UiSetDisplayMode(mode);
    MainMenuScreen::Create(mode);
    ChapterScreen::Create(mode);
    LoadGameScreen::Create(mode);
    FrontEndQuizDialog::CreateFrontEnd(mode);
    CharacterCreationScreen::Create(mode);
}

void FakeFrontEnd::CloseMenu() {
    FrontEndWords& w = Words();
    for (UiHandle root : {w.mainMenuRoot, w.loadRoot, w.quizRoot, w.creationRoot, w.chapterRoot})
        UiDestroyWidget(root);
    for (int id = kSoundPushButton; id <= kSoundStartGame; ++id) UiUnloadSound(id);
}

}  // namespace screens_test
