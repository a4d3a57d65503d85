// The front-end focus grid, its builders and the common key step.
#include "screens/frontend/front_end_focus.h"

#include "screens/frontend/front_end_screen_context.h"
#include "ui/ui_input.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// Keeps a grid of control ids in the screen context and lets the keyboard work by moving the mouse
// pointer over it. The Focus builders replace the grid for one screen state and, when opening it,
// give a widget the focus, place the pointer and may hide leftover highlight children.
// FrontEndFocusKey then steps through that grid, asks the screen's parent function where the new
// control lies and points at it; Enter presses whatever is under the pointer. The context has one
// current grid, so a builder must run when the screen changes, or the keys would still walk the
// former ids.
int RowLength(const FrontEndFocus& f) {
    return f.row >= 0 && f.row < static_cast<int>(f.rows.size()) ? static_cast<int>(f.rows[f.row].size()) : 0;
}

// The context's grid; without a context the builders work on an empty one of
// the caller's, as if no screen had set one.
FrontEndFocus& GridOr(FrontEndScreenContext* c, FrontEndFocus& none) {
    return c != nullptr ? c->Focus() : none;
}

}  // namespace

// Returns 0 when row or column lies outside the grid. Callers read 0 as no control, which is how a
// start row of -1 expresses that nothing is chosen yet.
int FrontEndFocus::Current() const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const auto& r = rows[row];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[column] : 0;
}

int FrontEndFocus::FirstControl() const {
    return rows.empty() || rows[0].empty() ? 0 : rows[0][0];
}

// The start position is stored unchecked, since -1 is a meaningful row: the first Down then
// reaches row 0 and the first Up the last row.
void FrontEndFocus::Set(std::vector<std::vector<int>> newRows, int startRow, int startColumn) {
    rows = std::move(newRows);
    row = startRow;
    column = startColumn;
}

int FrontEndFocus::Right() {
    const int length = RowLength(*this);
    if (length == 0) return 0;
    // Wraps within the row: with three controls the columns go 0, 1, 2, 0. With no row chosen the
    // length is 0 and the step has already returned.
    column = column < length - 1 ? column + 1 : 0;
    return Current();
}

int FrontEndFocus::Left() {
    const int length = RowLength(*this);
    if (length == 0) return 0;
    // From column 0 the step goes to the row's last control, so a row of four goes from 0 to 3.
    column = column < 1 ? length - 1 : column - 1;
    return Current();
}

int FrontEndFocus::Up() {
    const int count = static_cast<int>(rows.size());
    if (count == 0) return 0;
    // Both row 0 and the unchosen row -1 go to the last row.
    row = row < 1 ? count - 1 : row - 1;
    const int length = RowLength(*this);
    // Rows differ in length, so the column is cut to the new row: going from column 3 of a
    // four-control row to a single-control row gives column 0. The old column is not remembered
    // for the way back.
    if (column > length - 1) column = length - 1;
    if (column < 0) column = 0;
    return Current();
}

int FrontEndFocus::Down() {
    const int count = static_cast<int>(rows.size());
    if (count == 0) return 0;
    // The last row wraps to 0, and so does -1, which makes the first Down on a fresh menu choose
    // its top control.
    row = row >= 0 && row < count - 1 ? row + 1 : 0;
    const int length = RowLength(*this);
    if (column > length - 1) column = length - 1;
    // An empty row has length 0, so the cut above leaves -1; this restores 0, and Current still
    // reports no control.
    if (column < 0) column = 0;
    return Current();
}

// ---------------------------------------------------------------- pointer

namespace {

void GiveFocus(UiManager& ui, UiHandle w) {
    if (w) ui.SendMessage(w, UiMsgSetFocus, 1, 0);
}

void ShowChild(UiManager& ui, UiHandle parent, int id, int on) {
    // Id 0 stands for the parent itself. A child that is not found is skipped, so a builder can
    // run while some of its controls do not exist.
    const UiHandle w = id == 0 ? parent : ui.FindChild(parent, id);
    if (w) ui.SendMessage(w, UiMsgShow, on ? 1 : 0, 0);
}

// Both ends are included, and gaps in the id range do no harm because ShowChild skips missing
// controls.
void HideRange(UiManager& ui, UiHandle parent, int first, int last) {
    for (int id = first; id <= last; ++id) ShowChild(ui, parent, id, 0);
}

void MovePointer(UiManager& ui, int x, int y) {
    ui.MoveCursorTo(UiMsgMouseMove, x, y);
}

// Puts the pointer on the centre of control `id` inside `parent`; nothing
// when there is no such control.
void PointAt(UiManager& ui, UiHandle parent, int id) {
    const UiHandle w = ui.FindChild(parent, id);
    if (!w) return;
    UiPoint p{};
    UiSize s{};
    ui.SendMessage(w, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(w, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    // Half the size is added to the top left corner: a control at x 100 with width 40 puts the
    // pointer at 120.
    MovePointer(ui, p.x + s.width / 2, p.y + s.height / 2);
}

// The Enter key of the menus: a left press where the pointer is.
void ClickAt(UiManager& ui) {
    UiPoint p{};
    ui.GetDragLayerPosition(&p);
    ui.MoveCursorTo(UiMsgLButtonDown, p.x, p.y);
}

}  // namespace

void FrontEndScreenContext::CentrePointer() {
    // 512, 384 is the middle of the 1024 x 768 layout, scaled to the current display mode.
    MovePointer(Ui(), UiScale(512, Words().displayMode), UiScale(384, Words().displayMode));
}
void FrontEndScreenContext::PointAtControl(UiHandle parent, int id) {
    PointAt(Ui(), parent, id);
}
void FrontEndScreenContext::ClickAtPointer() {
    ClickAt(Ui());
}

// ---------------------------------------------------------------- builders

UiHandle MenuSettingsScreen::FocusParent(FrontEndScreenContext* fe, int id) {
    FrontEndHandles noWords;
    FrontEndHandles& words = FrontEndWordsOr(fe, noWords);
    // The controls 50001 to 50006 lie on the inner panel; the remaining one in this screen's grid,
    // 50010, lies in the root.
    return id >= 50001 && id <= 50006 ? words.settingsPanel : words.settingsRoot;
}

void FrontEndScreenContext::FocusMainMenu() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.mainMenuRoot;
    // Row -1 leaves every button unchosen: the first Down gives 10014, the first Up 10018.
    grid.Set({{10014}, {10015}, {10016}, {10017}, {10018}}, -1, 0);
    GiveFocus(Ui(), root);
    CentrePointer();
    // The hidden children are nested one level down: 10009 + k lies inside 10004 + k, so each
    // lookup starts from that picture and not from the root.
    for (int k = 0; k < 5; ++k) ShowChild(Ui(), Ui().FindChild(root, 10004 + k), 10009 + k, 0);
}

void FrontEndScreenContext::FocusQuizDialog() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.quizRoot;
    // With a single row, Up and Down wrap back to it and keep the column; only Left and Right
    // change the answer.
    grid.Set({{20003, 20002}}, 0, 0);
    GiveFocus(Ui(), root);
    // The pointer rests on "no", where the keyboard starts: Enter right after
    // the question opens answers no, never quits or deletes (the screen's
    // centre lies on neither button).
    PointAt(Ui(), root, 20003);
    ShowChild(Ui(), root, 20005, 0);
    ShowChild(Ui(), root, 20004, 0);
}

void FrontEndScreenContext::FocusCheckUser() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.accountRoot;
    grid.Set({{25001}, {25002}, {25006, 25007}}, 0, 0);
    GiveFocus(Ui(), root);
    PointAt(Ui(), root, 25001);
    ShowChild(Ui(), root, 25009, 0);
    ShowChild(Ui(), root, 25008, 0);
}

void FrontEndScreenContext::FocusLoadGame() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.loadRoot;
    // Five single-control rows stand above one row of four, so Up from any of the four leads to
    // 30007 and a later Down returns to 30017.
    grid.Set({{30003}, {30004}, {30005}, {30006}, {30007}, {30017, 30018, 30019, 30020}}, 0, 0);
    GiveFocus(Ui(), root);
    CentrePointer();
    HideRange(Ui(), root, 30008, 30016);
}

void FrontEndScreenContext::FocusCharacterCreation() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.creationRoot;
    // The first four rows pair the left and right arrow of job, body type, face and body, so Left
    // and Right switch between the arrows without changing the choice; Enter does that. The name
    // box and the three buttons follow.
    grid.Set({{60009, 60013}, {60010, 60014}, {60011, 60015}, {60012, 60016}, {60008}, {60020, 60021, 60022}},
             0, 0);
    GiveFocus(Ui(), root);
    CentrePointer();
    HideRange(Ui(), root, 60023, 60025);
}

void FrontEndScreenContext::FocusChapterList() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle list = words.chapterList;
    grid.Set({{12001}}, 0, 0);
    GiveFocus(Ui(), list);
    CentrePointer();
    // Stays 0 when there is no list; the first entry is highlighted only if the list reports at
    // least one.
    int count = 0;
    if (list) Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    if (count > 0) Ui().SendMessage(list, UiMsgListSetHighlight, 0, 0);
}

void FrontEndScreenContext::FocusChapterBack() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const FrontEndHandles& h = words;
    grid.Set({{12004}}, 0, 0);
    // The list gives up the focus before the root takes it, so that the two do not both hold it.
    if (h.chapterList) Ui().SendMessage(h.chapterList, UiMsgKillFocus, 1, 0);
    GiveFocus(Ui(), h.chapterRoot);
    // The pointer goes to a fixed spot of the 1024 x 768 layout, scaled to the display mode,
    // instead of to a control looked up by id.
    Ui().MoveCursorTo(UiMsgMouseMove, UiScale(176, words.displayMode), UiScale(676, words.displayMode));
}

void FrontEndScreenContext::FocusMenuSettings() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    grid.Set({{50001}, {50002}, {50003}, {50004}, {50005, 50006}, {50010}}, 0, 0);
    GiveFocus(Ui(), words.settingsRoot);
    CentrePointer();
}

void FrontEndScreenContext::FocusGameOptions(int n) {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.gameOptions[0];
    std::vector<std::vector<int>> rows = {{61003, 61033},
                                          {61005, 61006},
                                          {61009, 61010},
                                          {61011, 61012, 61013},
                                          {61014, 61015, 61016, 61017, 61018},
                                          {61019, 61020, 61021, 61022, 61023},
                                          {61024, 61025},
                                          {61026, 61027, 61028, 61029, 61030},
                                          {61031, 61032},
                                          {61036, 61037}};
    // For n outside 1 to 3 the present position is kept: the rows are rebuilt, and focus and
    // pointer stay where they are.
    int row = grid.row, column = grid.column;
    // 1 starts with nothing chosen, 2 on 61033 and 3 on 61006; the pointer calls at the end must
    // name the same controls as these positions.
    if (n == 1) row = -1, column = 0;
    if (n == 2) row = 0, column = 1;
    if (n == 3) row = 1, column = 1;
    grid.Set(std::move(rows), row, column);
    if (n < 1 || n > 3) return;
    GiveFocus(Ui(), root);
    // The options' controls lie on the panel inside the root's backdrop.
    const UiHandle panel = words.gameOptions[4];
    if (n == 1) CentrePointer();
    if (n == 2) PointAt(Ui(), panel, 61033);
    if (n == 3) PointAt(Ui(), panel, 61006);
}

void FrontEndScreenContext::FocusGameOptionsList() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle panel = words.gameOptions[4];
    grid.Set({{61034}}, 0, 0);
    // The focus goes to control 61034 itself, not to the root as in the other option states.
    GiveFocus(Ui(), Ui().FindChild(panel, 61034));
    PointAt(Ui(), panel, 61034);
}

void FrontEndScreenContext::FocusLobby(int n) {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    // Start row and column for each n: 1 gives 40017, 2 gives 40018, 3 gives 40021 and 4 gives
    // 40022, while 0 chooses nothing.
    static const int kStart[5][2] = {{-1, 0}, {0, 0}, {0, 1}, {2, 0}, {3, 0}};
    const UiHandle root = words.lobbyRoot;
    // Any n outside the table is treated as 0, which also keeps the index within its five rows.
    const int i = n >= 0 && n <= 4 ? n : 0;
    grid.Set({{40017, 40018}, {40019, 40020}, {40021}, {40022}}, kStart[i][0], kStart[i][1]);
    GiveFocus(Ui(), root);
    if (i == 0) {
        CentrePointer();
    } else {
        // Current reads the grid set just above, so the pointer follows the start table without a
        // second list of ids.
        PointAt(Ui(), root, grid.Current());
    }
}

void FrontEndScreenContext::FocusLobbyList(int n) {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle list = words.lobbyList;
    // A nonzero n keeps the row and only resets the column; the return below then leaves focus,
    // pointer and highlight alone.
    grid.Set({{40001}}, n == 0 ? 0 : grid.row, 0);
    if (n != 0 || !list) return;
    GiveFocus(Ui(), list);
    std::vector<UiHandle> headers;
    Ui().SendMessage(list, UiMsgListGetHeaders, reinterpret_cast<UiParam>(&headers), 0);
    // The pointer rests on the centre of the first column header; a list without headers leaves it
    // where it was.
    if (!headers.empty()) {
        UiPoint p{};
        UiSize s{};
        Ui().SendMessage(headers[0], UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
        Ui().SendMessage(headers[0], UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
        Ui().MoveCursorTo(UiMsgMouseMove, p.x + s.width / 2, p.y + s.height / 2);
    }
    int count = 0;
    Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    if (count > 0) Ui().SendMessage(list, UiMsgListSetHighlight, 0, 0);
}

void FrontEndScreenContext::FocusLobbyPanel() {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const UiHandle root = words.lobbyRoot;
    grid.Set({{40006}, {40010, 40011}}, 0, 0);
    GiveFocus(Ui(), root);
    // 40006 lies inside child 40004, so that child is looked up first and serves as the parent.
    PointAt(Ui(), Ui().FindChild(root, 40004), 40006);
}

void FrontEndScreenContext::FocusLobbyScrollArrows(int n) {
    FrontEndHandles& words = Words();
    FrontEndFocus& grid = Focus();
    const FrontEndHandles& h = words;
    const UiHandle bar = h.lobbyInfoBar;
    // The ids come from the context and not from constants. An n of 2 starts on the second arrow,
    // any other value on the first, and the pointer call below repeats this choice.
    grid.Set({{h.lobbyScrollArrows[0]}, {h.lobbyScrollArrows[1]}}, n == 2 ? 1 : 0, 0);
    if (h.lobbyList) Ui().SendMessage(h.lobbyList, UiMsgKillFocus, 1, 0);
    GiveFocus(Ui(), bar);
    PointAt(Ui(), bar, h.lobbyScrollArrows[n == 2 ? 1 : 0]);
}

// ---------------------------------------------------------------- keys

int FrontEndFocusKey(FrontEndScreenContext* fe, const UiInputRecord* input, FocusParentFn parent) {
    FrontEndFocus none;
    FrontEndFocus& grid = GridOr(fe, none);
    // Other input gives 0, not -1: the screen is asked to decide only about real key presses.
    if (input == nullptr || input->message != UiMsgKeyDown) return 0;
    // Only the low byte of wparam is compared with the key codes.
    const int key = static_cast<int>(static_cast<intptr_t>(input->wparam)) & 0xFF;
    int id = 0;
    switch (key) {
        case vk::kReturn:
            // Without a context there is nothing to click, yet Enter still counts as swallowed.
            if (fe != nullptr) fe->ClickAtPointer();
            return 1;
        case vk::kLeft:
        case vk::kRight:
            id = key == vk::kLeft ? grid.Left() : grid.Right();
            // The grid has already moved here. An id of 0, from an empty grid or no chosen row,
            // leaves the pointer in place.
            if (id != 0 && parent != nullptr && fe != nullptr) fe->PointAtControl(parent(fe, id), id);
            return 1;
        case vk::kUp:
        case vk::kDown:
            id = key == vk::kUp ? grid.Up() : grid.Down();
            if (id != 0 && parent != nullptr && fe != nullptr) fe->PointAtControl(parent(fe, id), id);
            // Unlike Left and Right, the key is passed on although the grid and pointer have
            // moved.
            return 0;
        default:
            return -1;
    }
}
