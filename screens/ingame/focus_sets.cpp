// The in-game focus grid, its steps, the pointer operations and the builders
// of every in-game window's set.
#include "screens/ingame/focus_sets.h"

#include <initializer_list>

#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/ingame_screen_context.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"

// ---------------------------------------------------------------- grid

void FocusGrid::Install(const std::vector<std::vector<int32_t>>& newRows, int32_t newRow, int32_t newColumn) {
    // The old rows go first, so newRows must not be this grid's own rows member.
    rows.clear();
    scratch.clear();
    for (const auto& r : newRows) {
        scratch.insert(scratch.end(), r.begin(), r.end());
        rows.push_back(scratch);
        scratch.clear();
    }
    // The position is stored unchecked. Current, HasRow and RowLength test it on each use, so one
    // outside the new rows reads as no control.
    row = newRow;
    column = newColumn;
}

// The size is cast to signed so that a negative row compares as negative instead of as a huge
// unsigned number.
bool FocusGrid::HasRow() const {
    return row >= 0 && row < static_cast<int32_t>(rows.size());
}

// 0 covers both a missing row and an empty one, which lets the column steps stop on a single test.
int32_t FocusGrid::RowLength() const {
    return HasRow() ? static_cast<int32_t>(rows[row].size()) : 0;
}

int32_t FocusGrid::Current() const {
    if (!HasRow()) return 0;
    const auto& r = rows[row];
    return column >= 0 && column < static_cast<int32_t>(r.size()) ? r[column] : 0;
}

int32_t FocusGrid::NextColumn() {
    const int32_t length = RowLength();
    if (length == 0) return 0;
    // In a row of four, column 3 goes to 0. A negative column goes to the one after it, so -1
    // becomes 0.
    column = column < length - 1 ? column + 1 : 0;
    return Current();
}

int32_t FocusGrid::PrevColumn() {
    const int32_t length = RowLength();
    if (length == 0) return 0;
    // Column 0 is first set to the length and then lowered, which lands on the last entry: in a
    // row of four, 0 becomes 4 and then 3.
    if (column < 1) column = length;
    --column;
    return Current();
}

namespace {
// The order of the tests matters for an empty row: last is -1, the first test pulls the column
// down to -1 and the second brings it back to 0.
void ClampColumn(FocusGrid& g) {
    const int32_t last = g.RowLength() - 1;
    if (g.column > last) g.column = last;
    if (g.column < 0) g.column = 0;
}
}  // namespace

int32_t FocusGrid::NextRow() {
    const int32_t count = static_cast<int32_t>(rows.size());
    if (count == 0 || row >= count) return 0;
    // The last row and a negative row both lead to row 0. The clamped column is not remembered:
    // going from column 2 of a three-wide row to a one-wide row and back ends at column 0.
    row = row >= 0 && row < count - 1 ? row + 1 : 0;
    ClampColumn(*this);
    return Current();
}

int32_t FocusGrid::PrevRow() {
    const int32_t count = static_cast<int32_t>(rows.size());
    if (count == 0 || row >= count) return 0;
    // Row 0 and any negative row wrap to the last one. In the settings set, up from 60001 reaches
    // row 4, column 0, which is 60005.
    row = row < 1 ? count - 1 : row - 1;
    ClampColumn(*this);
    return Current();
}

// These four wrappers change the stored position and return the id reached. The pointer does not
// move until that id is handed to something like PointAtStep.
int32_t FocusNextColumn(InGameScreenContext& cx) {
    return cx.Focus().NextColumn();
}
int32_t FocusPrevColumn(InGameScreenContext& cx) {
    return cx.Focus().PrevColumn();
}
int32_t FocusNextRow(InGameScreenContext& cx) {
    return cx.Focus().NextRow();
}
int32_t FocusPrevRow(InGameScreenContext& cx) {
    return cx.Focus().PrevRow();
}

// ---------------------------------------------------------------- pointer

void PointAtControl(UiManager& ui, UiHandle widget, uint32_t message) {
    // Tested first, since otherwise the zeroed position and size would send the pointer to the
    // screen's corner.
    if (ui.LookupWidget(widget) == nullptr) return;
    UiPoint p{};
    UiSize s{};
    // The widget writes its answer through the pointer passed as a parameter, so p and s are valid
    // targets just for the length of these calls.
    ui.SendMessage(widget, UiMsgGetScreenPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(widget, UiMsgGetSize, reinterpret_cast<UiParam>(&s), 0);
    // A control at x 100 with width 31 is pointed at x 115, as 31 / 2 gives 15.
    ui.MoveCursorTo(message, p.x + s.width / 2, p.y + s.height / 2);
}

// Asks for the thumb's position and size in place of the widget's, so the pointer follows the
// slider's value and not its middle.
void PointAtSliderThumb(UiManager& ui, UiHandle slider, uint32_t message) {
    if (ui.LookupWidget(slider) == nullptr) return;
    UiPoint p{};
    UiSize s{};
    ui.SendMessage(slider, UiMsgGetThumbPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(slider, UiMsgGetThumbSize, reinterpret_cast<UiParam>(&s), 0);
    ui.MoveCursorTo(message, p.x + s.width / 2, p.y + s.height / 2);
}

// The drag layer's position serves as the pointer's. Just the press is sent here, with no release.
void PressAtPointer(UiManager& ui) {
    UiPoint p{};
    ui.GetDragLayerPosition(&p);
    ui.MoveCursorTo(UiMsgLButtonDown, p.x, p.y);
}

// The result tells whether there was an id, not whether its widget was found: a nonzero id with no
// such child still gives 1.
int PointAtStep(UiManager& ui, UiHandle parent, int32_t id) {
    if (id == 0) return 0;
    PointAtControl(ui, ui.FindChild(parent, id));
    return 1;
}

// ---------------------------------------------------------------- builders

namespace {

void Install(InGameScreenContext& cx, const std::vector<std::vector<int32_t>>& rows, UiHandle focus,
             int32_t row = 0, int32_t column = 0) {
    // The grid is replaced before the focus message goes out, so whatever that message sets off
    // already sees the new set. A focus handle of 0 installs the rows and leaves the focus where
    // it was.
    cx.Focus().Install(rows, row, column);
    if (focus) cx.Ui().SendMessage(focus, UiMsgSetFocus, 1, 0);
}

// Ids with no matching child are skipped. The builders call this after pointing, so anything that
// the pointer move showed among these ids is hidden again.
void Hide(UiManager& ui, UiHandle parent, std::initializer_list<int> ids) {
    for (int id : ids)
        if (UiHandle w = ui.FindChild(parent, id)) ui.SendMessage(w, UiMsgShow, 0, 0);
}

// The label of a list's first visible row, 0 when it has none.
UiHandle FirstRowLabel(UiManager& ui, UiHandle list) {
    std::vector<UiHandle> labels;
    ui.SendMessage(list, UiMsgListGetRowWidgets, reinterpret_cast<UiParam>(&labels), 0);
    return labels.empty() ? 0 : labels.front();
}

int32_t ListCount(UiManager& ui, UiHandle list) {
    // Starts at 0 so that a list that gives no answer counts as empty.
    int32_t count = 0;
    ui.SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&count), 0);
    return count;
}

// Eight rows of six, numbered row by row: row 2, column 3 is cell 15 and the last cell is 47.
// FocusBagGrid computes the same r * 6 + c to find its widget, so the two must agree.
std::vector<std::vector<int32_t>> CellRows() {
    std::vector<std::vector<int32_t>> rows(8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 6; ++c) rows[r].push_back(r * 6 + c);
    return rows;
}

// Finds a child by its place among the parent's children, for controls whose ids are not written
// out here. An index past the end gives 0.
int32_t ChildId(UiManager& ui, UiHandle parent, size_t index) {
    std::vector<UiHandle> children;
    ui.SendMessage(parent, UiMsgGetChildren, reinterpret_cast<UiParam>(&children), 0);
    uint32_t id = 0;
    if (index < children.size())
        ui.SendMessage(children[index], UiMsgGetId, reinterpret_cast<UiParam>(&id), 0);
    return static_cast<int32_t>(id);
}

}  // namespace

// n counts from 1: n = 2 selects column 1 and points at 10059. Any other n outside 1..4 keeps the
// column of the set being replaced and leaves the pointer where it is.
void FocusHudMenu(InGameScreenContext& cx, int n) {
    const bool point = n >= 1 && n <= 4;
    Install(cx, {{10058, 10059, 10060, 10061}}, cx.Windows().hudRoot, 0, point ? n - 1 : cx.Focus().column);
    if (point) PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().hudRoot, 10057 + n));
}

// The two tabs lie on different pages, but the window root takes the focus, as its handler reads
// the keys. The pointer goes to the base page's tab, so that page should be the visible one.
void FocusCharacterState(InGameScreenContext& cx) {
    Install(cx, {{30003, 30004}}, cx.Windows().stateRoot);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().stateBasePage, 30003));
}

void FocusNotes(InGameScreenContext& cx) {
    const UiHandle list = cx.Windows().notesList;
    Install(cx, {{35001}}, list);
    PointAtControl(cx.Ui(), FirstRowLabel(cx.Ui(), list));
    // Row 0 is highlighted and selected just when it exists. Selecting it here makes the first
    // note current without a key press.
    if (ListCount(cx.Ui(), list) > 0) {
        cx.Ui().SendMessage(list, UiMsgListSetHighlight, 0, 0);
        cx.Ui().SendMessage(list, UiMsgListSelect, 0, 0);
    }
}

void FocusSystemMenu(InGameScreenContext& cx) {
    const UiHandle root = cx.Windows().systemMenuRoot;
    // Three rows of one entry each, so up and down walk the menu while left and right stay in
    // place.
    Install(cx, {{50001}, {50002}, {50003}}, root);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(root, 50001));
    Hide(cx.Ui(), root, {50004, 50005, 50006});
}

void FocusGameQuiz(InGameScreenContext& cx) {
    // The root takes the focus, while the controls themselves are looked up in the panel inside
    // it.
    Install(cx, {{40003, 40004}}, cx.Windows().quizRoot);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().quizPanel, 40003));
    Hide(cx.Ui(), cx.Windows().quizPanel, {40005, 40006});
}

void FocusGameSettings(InGameScreenContext& cx) {
    // Down from 60004 enters the button row at 60005, and up from 60007 is clamped back to 60004.
    Install(cx, {{60001}, {60002}, {60003}, {60004}, {60005, 60006, 60007}}, cx.Windows().settingsRoot);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().settingsPanel, 60001));
    Hide(cx.Ui(), cx.Windows().settingsPanel, {60008, 60009, 60010});
}

void FocusTeamBoard(InGameScreenContext& cx) {
    // Down from any of the three upper buttons reaches 62006, and up from there goes to 62003.
    Install(cx, {{62003, 62004, 62005}, {62006}}, cx.Windows().teamPanel);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().teamPanel, 62003));
}

void FocusBagButton(InGameScreenContext& cx) {
    const UiHandle button = cx.Ui().FindChild(cx.Windows().bagEquipButtons, 20001);
    // The button is itself the focus target, not its parent. If it is missing, the set is still
    // installed and the focus stays put.
    Install(cx, {{20001}}, button);
    PointAtControl(cx.Ui(), button);
    cx.Windows().equipWindowFocused = 0;
}

// n is a row here and counts from 0: n = 1 points at 20049. Outside 0..2 the set starts at its
// first row and the pointer is not moved.
void FocusBagButtons(InGameScreenContext& cx, int n) {
    const bool point = n >= 0 && n <= 2;
    Install(cx, {{20048}, {20049}, {20050}}, cx.Windows().bagGrid, point ? n : 0, 0);
    if (point) PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().bagGrid, 20048 + n));
    cx.Windows().equipWindowFocused = 0;
}

// Callers must keep row in 0..7 and column in 0..5. Row 0 with column 6 would point at cell 6, the
// start of row 1, while the grid reports no control.
void FocusBagGrid(InGameScreenContext& cx, int row, int column) {
    Install(cx, CellRows(), cx.Windows().bagGrid, row, column);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().bagGrid, row * 6 + column));
}

void FocusDropZone(InGameScreenContext& cx) {
    Install(cx, {{20051}}, cx.Windows().bagDropZone);
    PointAtControl(cx.Ui(), cx.Windows().bagDropZone);
}

void FocusEquipWindow(InGameScreenContext& cx) {
    Install(cx, {{20002, 20003, 20004, 20035}}, cx.Windows().equipWindow);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().equipWindow, 20002));
    // Set here and cleared by the two bag button builders; the bag grid and drop zone builders
    // leave it as it was.
    cx.Windows().equipWindowFocused = 1;
}

void FocusEquipSet(InGameScreenContext& cx, int set, uint8_t point) {
    // Checked before the set number is used to index setPages.
    if (set < 0 || set > 2) return;
    const int32_t s = set;
    const UiHandle page = cx.Windows().setPages[set];
    // Each control's ids run consecutively over the three sets, so adding the set number picks the
    // right ones: set 1 has 20030, 20012, 20033 as its top row. With point 0 the old row and
    // column are kept, so changing sets stays on the same cell.
    Install(cx,
            {{20029 + s, 20011 + s, 20032 + s},
             {20017 + s, 20008 + s, 20014 + s},
             {20020 + s, 20023 + s, 20026 + s}},
            page, point ? 0 : cx.Focus().row, point ? 0 : cx.Focus().column);
    if (point) PointAtControl(cx.Ui(), cx.Ui().FindChild(page, 20029 + s));
}

void FocusExchangeGrid(InGameScreenContext& cx) {
    Install(cx, CellRows(), cx.Windows().exchangePanel);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().exchangePanel, 0));
}

void FocusExchangeList(InGameScreenContext& cx) {
    const UiHandle list = cx.Windows().exchangeList;
    Install(cx, {{20046}}, cx.Windows().exchangePanel);
    // Install has just given the focus to the panel; this later message passes it on to the list,
    // so the order must stay.
    if (list) cx.Ui().SendMessage(list, UiMsgSetFocus, 1, 0);
    PointAtControl(cx.Ui(), FirstRowLabel(cx.Ui(), list));
    cx.Ui().SendMessage(list, UiMsgListSetHighlight, 0, 0);
}

void FocusExchangeButtons(InGameScreenContext& cx) {
    Install(cx, {{20042}, {20043}}, cx.Windows().exchangePanel);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().exchangePanel, 20042));
}

// An empty list still gets the set and the focus, but the pointer stays where it was, as there is
// no row to point at.
void FocusTradePartners(InGameScreenContext& cx) {
    // The list lies in its panel, not in the dialog's root.
    const UiHandle list = cx.Ui().FindChild(cx.Ui().FindChild(cx.Windows().tradeRequest, 45015), 45013);
    Install(cx, {{45013}}, list);
    if (ListCount(cx.Ui(), list) > 0) PointAtControl(cx.Ui(), FirstRowLabel(cx.Ui(), list));
}

void FocusTradeRequest(InGameScreenContext& cx) {
    const UiHandle dialog = cx.Windows().tradeRequest;
    // The buttons and their hover images lie in the request panel.
    const UiHandle panel = cx.Ui().FindChild(dialog, 45003);
    // The dialog takes the focus although the buttons lie a level deeper, so they are looked up
    // through the panel.
    Install(cx, {{45009, 45010}}, dialog);
    PointAtControl(cx.Ui(), cx.Ui().FindChild(panel, 45009));
    Hide(cx.Ui(), panel, {45012, 45011});
}

void FocusAmountDialog(InGameScreenContext& cx) {
    // These ids depend on the order of the amount panel's children, so inserting a child before
    // them changes which controls the set reaches.
    const int32_t a = ChildId(cx.Ui(), cx.Windows().amountPanel, 1),
                  b = ChildId(cx.Ui(), cx.Windows().amountPanel, 2);
    // 46003 opens two rows so that both neighbours can be reached from it: right from row 0 gives
    // a, right from row 1 gives b. Down from a goes to b and then to 46005.
    Install(cx, {{46003, a}, {46003, b}, {46006, 46005}}, cx.Windows().amountDialog);
    // The amount box lies in the amount panel, not among the dialog's own children.
    PointAtControl(cx.Ui(), cx.Ui().FindChild(cx.Windows().amountPanel, 46003));
}
