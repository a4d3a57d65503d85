/*
 * Builds and runs the screen on which a host names a game, sets a password, picks a level and
 * chooses options. CreateRoot makes only a hidden root, and the first Show adds the controls.
 * Handler then turns notifications and keys into clicks, level choices and focus moves. These
 * write into the context's GameOptions record, which outlasts each visit, while its words hold the
 * handles and the open and editing flags. Choosing a level passes through SelectLevel to the
 * option rules. OK copies the boxes, sets the race variables and asks the context to host the
 * game.
 */
#include "screens/frontend/game_options_screen.h"

#include <platform/sys.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "screens/frontend/chapter_screen.h"
#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/game_option_rules.h"
#include "screens/frontend/options_pictures.h"
#include "ui/drag_layer.h"
#include "ui/list_box.h"

using namespace frontend;

namespace {

GameCreateOptions InitialRecord() {
    GameCreateOptions o;
    // One control id per group, in GameOptionGroup order. As race values they are 2, 2, 3, 1, 1,
    // 1, 1, 1.
    const int32_t initial[kOptionGroupCount] = {61006, 61010, 61013, 61014, 61019, 61024, 61026, 61031};
    std::memcpy(o.choice, initial, sizeof initial);
    return o;
}

// The levels the host may choose from, with whether they offer options.
constexpr struct {
    // The key also indexes LevelRows(), so it must stay below kLevelRowCount; otherwise
    // AddLevelRow does not record the flag and SelectLevel disables the level's options.
    int key, flag;
} kLevelRows[] = {{1, 0}, {2, 0}, {3, 0}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {17, 1}, {18, 1}};

constexpr int kFocusRows = 10;  // rows of the screen's focus grid

UiHandle H(FrontEndScreenContext* fe, int slot) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Words().gameOptions[slot];
}
// Searches below the panel only, so the root and the backdrop around the panel have to be reached
// through their slots with H.
UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return 0;
    return fe->Ui().FindChild(H(fe, GameOptionsScreen::kPanel), id);
}
void Send(FrontEndScreenContext* fe, int id, uint32_t message, UiParam wparam) {
    if (fe == nullptr) return;
    // An id without a control is passed over. Callers depend on this when a remembered choice is
    // 1, "no choice", and they still send a check for it.
    if (const UiHandle w = Find(fe, id)) fe->Ui().SendMessage(w, message, wparam, 0);
}

const NameRowEntry& Pick(const char* name, int mode) {
    return OptionsPicture(name, mode);
}

// The size comes from the picture's entry for the display mode and is used as it is, while callers
// must scale x and y themselves.
UiHandle Picture(UiManager& ui, int type, const char* name, int x, int y, int id, UiHandle parent, int mode) {
    const NameRowEntry& e = Pick(name, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, nullptr, &kFrontEndStyle);
}

// The radio buttons of one option row: control id, picture, x at 1024.
struct RadioSpec {
    int id;
    const char* picture;
    int x;
};
// A row with fewer than five radios leaves the rest zero, and BuildControls stops at the first id
// 0.
struct OptionRow {
    int y;
    const char* caption;
    int captionX;
    RadioSpec radios[5];
};
// The index is the option group, so the order must match GameOptionGroup, and the ids must lie in
// that group's range in game_option_rules.cpp. Positions are for 1024 pixels and are scaled when
// the controls are built.
constexpr OptionRow kRows[kOptionGroupCount] = {
    {145, "chos0101", 10, {{61005, "chos0102", 222}, {61006, "chos0103", 289}}},
    {184, "chos0105", 12, {{61009, "chos0102", 222}, {61010, "chos0103", 289}}},
    {262, "chos0106", 10, {{61011, "chos0107", 222}, {61012, "chos0108", 289}, {61013, "chos0109", 357}}},
    {301,
     "chos0110",
     10,
     {{61014, "chos0111", 221},
      {61015, "chos0112", 307},
      {61016, "chos0113", 393},
      {61017, "chos0114", 479},
      {61018, "chos0115", 565}}},
    {340,
     "chos0116",
     10,
     {{61019, "chos0117", 222},
      {61020, "chos0118", 289},
      {61021, "chos0119", 357},
      {61022, "chos0120", 433},
      {61023, "chos0115", 512}}},
    {379, "chos0122", 10, {{61024, "chos0123", 222}, {61025, "chos0124", 310}}},
    {418,
     "chos0125",
     10,
     {{61026, "chos0126", 222},
      {61027, "chos0127", 287},
      {61028, "chos0128", 355},
      {61029, "chos0129", 421},
      {61030, "chos0133", 528}}},
    {457, "chos0130", 10, {{61031, "chos0131", 222}, {61032, "chos0132", 355}}},
};

void SetBoxText(UiManager& ui, UiHandle box, const char* text) {
    if (box) ui.SendMessage(box, UiMsgSetText, reinterpret_cast<UiParam>(text), 0);
}

// The buffer starts zeroed and all 32 bytes are copied, so no rest of a longer earlier text
// survives. A missing box gives an empty string.
void CopyBoxText(UiManager& ui, UiHandle box, char (&out)[32]) {
    char text[32] = {};
    if (box) ui.SendMessage(box, UiMsgGetText, sizeof text, reinterpret_cast<UiParam>(text));
    std::memcpy(out, text, sizeof out);
}

// The list and its backdrop are separate controls under the panel, so they have to be switched
// together.
void ShowLevelList(FrontEndScreenContext* fe, bool on) {
    if (fe == nullptr) return;
    frontend::Show(fe->Ui(), H(fe, GameOptionsScreen::kList), on);
    frontend::Show(fe->Ui(), Find(fe, GameOptionsScreen::kLevelListBackdrop), on);
}

// The level list closes and the focus goes back to the level button.
void CloseLevelList(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    ShowLevelList(fe, false);
    c.FocusGameOptions(2);
    c.PointAtControl(H(fe, GameOptionsScreen::kPanel), GameOptionsScreen::kLevelButton);
    w.gameOptionsListOpen = 0;
    // The level button is a check button whose checked state mirrors the open list, so each way of
    // closing the list has to uncheck it.
    Send(fe, GameOptionsScreen::kLevelButton, UiMsgSetCheck, 0);
}

void LeaveBoxes(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;
    fe->Ui().DetachCaret(H(fe, GameOptionsScreen::kPassword));
    fe->Ui().DetachCaret(H(fe, GameOptionsScreen::kName));
}

void Cancel(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    ShowLevelList(fe, false);
    Send(fe, GameOptionsScreen::kLevelButton, UiMsgSetCheck, 0);
    // Hide clears menuReady and starts this screen's slide out before the lobby is shown, so
    // further Escape presses are ignored until the flag is set again.
    GameOptionsScreen::Hide(fe);
    c.ShowLobby();
    c.FocusLobby(0);
    w.gameOptionsListOpen = 0;
    w.toLobby = 1;
}

void ToggleLevelList(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // The flag is kept at exactly 0 or 1 because it is also sent as the button's check state.
    w.gameOptionsListOpen = w.gameOptionsListOpen ? 0 : 1;
    Send(fe, GameOptionsScreen::kLevelButton, UiMsgSetCheck, w.gameOptionsListOpen);
    ShowLevelList(fe, w.gameOptionsListOpen != 0);
    if (w.gameOptionsListOpen) {
        c.FocusGameOptionsList();
    } else {
        c.FocusGameOptions(2);
        Send(fe, GameOptionsScreen::kLevelButton, UiMsgSetCheck, 0);
    }
}

// Takes over the level of a list row: its name goes to the panel and the record, and its key to
// the option rules. The key has to be read from the row's data because levels can be left out of
// the list, so a row number says nothing about the key.
void LevelChosen(FrontEndScreenContext* fe, int row) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    const UiHandle list = H(fe, GameOptionsScreen::kList);
    char name[32] = {};
    UiTextBuffer buffer{name, sizeof name};
    // The row goes in the high 16 bits and column 0 in the low ones: row 3 is sent as 0x00030000.
    fe->Ui().SendMessage(list, UiMsgListGetCell, static_cast<UiParam>(static_cast<uint32_t>(row) << 16),
                         reinterpret_cast<UiParam>(&buffer));
    // Preset so that a list that writes no data leaves -1 after the cast below, which Confirm
    // treats as no level chosen.
    uint32_t key = 0xFFFFFFFFu;
    fe->Ui().SendMessage(list, UiMsgListGetData, static_cast<UiParam>(row), reinterpret_cast<UiParam>(&key));
    // The key is stored before the check. When the level is refused, the list stays open and the
    // shown name, the record's level and rulesLevel stay as they were; OK then asks IsChapterOpen
    // about the refused key again.
    fe->GameOptions().levelKey = static_cast<int32_t>(key);
    // A refusal shows its own text.
    if (!c.SaveSlots().IsChapterOpen(fe->GameOptions().levelKey)) return;
    const UiHandle panel = H(fe, GameOptionsScreen::kPanel);
    fe->Ui().ClearItem(panel, GameOptionsScreen::kLevelText);
    fe->Ui().SetItemText(panel, GameOptionsScreen::kLevelText, name, 0, fe->Ui().GetFontHeight());
    std::memcpy(fe->GameOptions().record.level, name, sizeof fe->GameOptions().record.level);
    ShowLevelList(fe, false);
    c.FocusGameOptions(2);
    c.PointAtControl(panel, GameOptionsScreen::kLevelButton);
    w.gameOptionsListOpen = 0;
    Send(fe, GameOptionsScreen::kLevelButton, UiMsgSetCheck, 0);
    GameOptionsScreen::SelectLevel(fe, fe->GameOptions().levelKey);
    // Set only for an accepted level, so Clicked goes by the level whose rules the buttons really
    // show, which can differ from levelKey after a refusal.
    fe->GameOptions().rulesLevel = fe->GameOptions().levelKey;
}

void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    const UiHandle password = H(fe, GameOptionsScreen::kPassword);
    switch (id) {
        case GameOptionsScreen::kPasswordOn:
            fe->GameOptions().record.choice[kOptionPassword] = id;
            c.FocusGameOptions(1);
            // The box accepts typing only while "password on" is chosen. The caret is detached all
            // the same, so typing starts with a click or Enter on the box.
            fe->Ui().SendMessage(password, UiMsgEnable, 1, 0);
            fe->Ui().DetachCaret(password);
            return;
        case GameOptionsScreen::kPasswordOff:
            fe->GameOptions().record.choice[kOptionPassword] = id;
            c.FocusGameOptions(3);
            fe->Ui().SendMessage(password, UiMsgEnable, 0, 0);
            fe->Ui().DetachCaret(password);
            // Emptied so that Confirm copies an empty password for a game hosted without one.
            SetBoxText(fe->Ui(), password, "");
            return;
        case GameOptionsScreen::kLevelButton:
            ToggleLevelList(fe);
            return;
        case GameOptionsScreen::kCancel:
            LeaveBoxes(fe);
            Cancel(fe);
            return;
        case GameOptionsScreen::kOk:
            // Asked again here because levelKey may hold a level that was refused in the list.
            if (!c.SaveSlots().IsChapterOpen(fe->GameOptions().levelKey)) return;
            LeaveBoxes(fe);
            GameOptionsScreen::Confirm(fe);
            return;
        default:
            break;
    }
    const int group = GameOptionGroupOf(id);
    // Leaves out both -1, an id in no group, and group 0, whose two buttons are handled in the
    // switch above.
    if (group <= kOptionPassword) return;
    fe->GameOptions().record.choice[group] = id;
    // 13 and 19 are the keys whose rule offers this group without its last button, so that button
    // is kept disabled after each choice in the group. Another level given that rule has to be
    // added here as well.
    if (group == kOption4 && (fe->GameOptions().rulesLevel == 13 || fe->GameOptions().rulesLevel == 19))
        Send(fe, GameOptionsScreen::kOption4Last, UiMsgEnable, 0);
}

// Enter on the two boxes starts or ends typing in them; elsewhere it presses.
int EnterKey(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    const int id = c.FocusControl();
    // With the list open, Enter is passed on and does not press the control under the focus.
    if (w.gameOptionsListOpen || id == 0) return 0;
    const UiHandle name = H(fe, GameOptionsScreen::kName), password = H(fe, GameOptionsScreen::kPassword);
    if (id == GameOptionsScreen::kNameBox) {
        // The second Enter on the same box ends typing: the flag is cleared, the caret and the
        // keyboard focus are taken away, and no click is made.
        if (w.editGameName) {
            w.editGameName = 0;
            fe->Ui().DetachCaret(name);
            fe->Ui().SendMessage(name, UiMsgKillFocus, 0, 0);
            return 0;
        }
        // At most one of the two editing flags is set, so starting in one box ends typing in the
        // other.
        w.editGameName = 1;
        w.editGamePassword = 0;
        fe->Ui().DetachCaret(password);
    } else if (id == GameOptionsScreen::kPasswordBox) {
        if (w.editGamePassword) {
            w.editGamePassword = 0;
            fe->Ui().DetachCaret(password);
            fe->Ui().SendMessage(password, UiMsgKillFocus, 0, 0);
            return 0;
        }
        w.editGameName = 0;
        // With "password off" chosen, the editing flag stays 0, though the click below is still
        // made.
        if (fe->GameOptions().record.choice[kOptionPassword] != GameOptionsScreen::kPasswordOff) {
            w.editGamePassword = 1;
            fe->Ui().DetachCaret(name);
        }
    }
    // Pressing is done as a mouse click. It reaches the focused control because moving the focus
    // by keys also moves the pointer there with PointAtControl.
    c.ClickAtPointer();
    return 1;
}

int EscapeKey(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    // Ignored while the screens are sliding, so a second Cancel cannot start in the middle of a
    // transition.
    if (!w.menuReady) return 0;
    // The first Escape closes an open list, and only the next one leaves the screen.
    if (w.gameOptionsListOpen) {
        CloseLevelList(fe);
        return 1;
    }
    Cancel(fe);
    return 0;
}

// Up and Down never wrap: at the first or last row the key passes on. With
// no row yet (the screen entered from the lobby, or "password on" chosen)
// Down goes to the first row, the name box, and Up does nothing.
void StepRow(FrontEndScreenContext* fe, int direction) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    const int row = c.FocusRow();
    // From row -1, Down gives 0 and Up gives -1, which the range check drops. From row 9, Down
    // gives 10 and is dropped too.
    const int next = row < 0 ? (direction > 0 ? 0 : -1) : row + direction;
    if (next < 0 || next >= kFocusRows) return;
    // Each step lands on the first column of the new row, whatever column the focus was in.
    c.SetFocusPosition(next, 0);
    if (const int id = c.FocusControl()) c.PointAtControl(H(fe, GameOptionsScreen::kPanel), id);
}

}  // namespace

GameOptionsState::GameOptionsState() : record(InitialRecord()) {}

// Builds the whole screen at once. Calling CreateRoot alone puts the controls off until the first
// Show.
void GameOptionsScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void GameOptionsScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    // The slots of an earlier menu name destroyed controls.
    UiHandle(&slots)[6] = fe->Words().gameOptions;
    for (UiHandle& slot : slots) slot = 0;
    // The root is parked above the display, and the downward slide in Show brings it into view.
    // Its size is the same in every mode, so the mode is not needed here.
    const UiHandle root = fe->Ui().CreateWidget(UiTypeImage, nullptr, 0, -kOffScreen, 1024, 768, 0, 0, 0,
                                                Handler, &kFrontEndStyle);
    // Handler finds its front end through this context and ignores every message while there is
    // none.
    fe->Ui().SetContext(root, fe);
    slots[kRoot] = root;
    frontend::Show(fe->Ui(), root, false);
}

void GameOptionsScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    const UiHandle root = w.gameOptions[kRoot];
    // The panel's slot doubles as the "built" mark, so Show can call this on every visit.
    // CreateRoot must have zeroed it, or a new root would stay empty.
    if (root == 0 || w.gameOptions[kPanel] != 0) return;  // no root, or built already
    const UiHandle backdrop =
        Picture(fe->Ui(), UiTypeImage, "chosbg", Scaled(171, mode), Scaled(84, mode), 0, root, mode);
    w.gameOptions[kBackdrop] = backdrop;
    Opacity(fe->Ui(), backdrop, 50);
    const UiHandle panel = Picture(fe->Ui(), UiTypeImage, "chos0100", 0, 0, 0, backdrop, mode);
    w.gameOptions[kPanel] = panel;

    const UiHandle name = fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(200, mode), Scaled(72, mode),
                                                150, 30, 0, kNameBox, panel, nullptr, &kFrontEndStyle);
    w.gameOptions[kName] = name;
    // Ten characters fit well inside the 32 bytes that CopyBoxText reads into.
    fe->Ui().SendMessage(name, UiMsgSetMaxLength, 10, 0);
    // Takes up the name kept in the record, so a menu built again shows what was entered before.
    SetBoxText(fe->Ui(), name, fe->GameOptions().record.name);

    for (int g = 0; g < kOptionGroupCount; ++g) {
        const OptionRow& row = kRows[g];
        const int y = Scaled(row.y, mode);
        Picture(fe->Ui(), UiTypePushButton, row.caption, Scaled(row.captionX, mode), y, 0, panel, mode);
        for (const RadioSpec& r : row.radios) {
            if (r.id == 0) break;
            Picture(fe->Ui(), UiTypeRadioButton, r.picture, Scaled(r.x, mode), y, r.id, panel, mode);
            // The radio group's number is the option group's own number, so each row forms one
            // group of buttons.
            fe->Ui().SendMessage(panel, UiMsgAddToGroup, static_cast<UiParam>(g), static_cast<UiParam>(r.id));
        }
        if (g == kOptionPassword) {
            Picture(fe->Ui(), UiTypePushButton, "chos0104", Scaled(400, mode), Scaled(145, mode),
                    kPasswordCaption, panel, mode);
            const UiHandle password =
                fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(530, mode), Scaled(150, mode), 150, 30,
                                      1, kPasswordBox, panel, nullptr, &kFrontEndStyle);
            w.gameOptions[kPassword] = password;
            fe->Ui().SendMessage(password, UiMsgSetMaxLength, 10, 0);
            SetBoxText(fe->Ui(), password, fe->GameOptions().record.password);
        }
        // Checked only after the row's radios exist, because Send looks the button up by its id.
        Send(fe, fe->GameOptions().record.choice[g], UiMsgSetCheck, 1);
    }
    Picture(fe->Ui(), UiTypeCheckButton, "chos0200", Scaled(641, mode), Scaled(65, mode), kLevelButton, panel,
            mode);
    const UiHandle listBackdrop = Picture(fe->Ui(), UiTypeImage, "chos0400bg", Scaled(520, mode),
                                          Scaled(100, mode), kLevelListBackdrop, panel, mode);
    Opacity(fe->Ui(), listBackdrop, 50);

    const NameRowEntry& thumb = Pick("open0102", mode);
    const NameRowEntry& listPicture = Pick("chos0400", mode);
    ListBoxShape shape;
    shape.headerHeight = 0;
    shape.rowHeight = Scaled(32, mode);
    const uint32_t look[6] = {5, 0, 0x7F7F7F, 0x7F7F00, 0x7FFFFF, 0};
    std::memcpy(shape.rowLook, look, sizeof look);
    shape.scrollStyle = 2;
    shape.scrollImage = nullptr;
    shape.scrollX = Scaled(100, mode);
    shape.scrollY = 0;
    shape.scrollWidth = thumb.width;
    shape.scrollHeight = Scaled(195, mode);
    shape.scroll.flags = 2;
    shape.scroll.thumbWidth = thumb.width;
    shape.scroll.thumbHeight = thumb.height;
    shape.scroll.thumb = thumb.name;
    shape.style = &kFrontEndStyle;
    const UiHandle list =
        fe->Ui().CreateWidget(UiTypeListBox, listPicture.name, Scaled(520, mode), Scaled(100, mode),
                              listPicture.width, listPicture.height, 0, kLevelList, panel, nullptr, &shape);
    // The slot has to be filled before the level rows are added, as AddLevelRow takes the list
    // from it.
    w.gameOptions[kList] = list;
    ListColumnShape column;
    column.width = Scaled(60, mode);
    column.flags = 0x20002;
    fe->Ui().SendMessage(list, UiMsgListAddColumn, reinterpret_cast<UiParam>(&column), 0);
    fe->Ui().SendMessage(list, UiMsgSetFont, reinterpret_cast<UiParam>("Arial"), (16 << 16) | 16);
    for (const auto& level : kLevelRows) {
        // A level the data lacks would only lead to an empty notice and an OK that starts nothing.
        if (!c.HasLevel(level.key)) continue;
        const char* levelName = c.LevelName(level.key);
        AddLevelRow(fe, levelName ? levelName : "", level.key, level.flag);
    }

    // SetHighlight finds a highlight as the button's id plus 2, so the ids named here have to keep
    // that distance.
    const struct {
        int highlight, button, x;
        const char* picture;
    } buttons[2] = {{kCancelHighlight, kCancel, 10, "chos0600"}, {kOkHighlight, kOk, 610, "chos0700"}};
    for (const auto& b : buttons)
        Opacity(fe->Ui(),
                Picture(fe->Ui(), UiTypeImage, "gsety11", Scaled(b.x, mode), Scaled(550, mode), b.highlight,
                        panel, mode),
                65);
    for (const auto& b : buttons)
        Picture(fe->Ui(), UiTypePushButton, b.picture, Scaled(b.x, mode), Scaled(550, mode), b.button, panel,
                mode);
    // The level's name is a text item of the panel and not a control, so it is changed with
    // ClearItem and SetItemText, as LevelChosen does. It starts empty because no level has been
    // picked.
    fe->Ui().AddTextItem(panel, kLevelText, 100, 20, kFrontEndStyle.value, Scaled(530, mode),
                         Scaled(72, mode));
    fe->Ui().SetItemText(panel, kLevelText, "", 0, fe->Ui().GetFontHeight());

    ShowLevelList(fe, false);
    frontend::Show(fe->Ui(), root, false);
    // Clicking "password on" enables the box again.
    fe->Ui().SendMessage(H(fe, kPassword), UiMsgEnable, 0, 0);
}

void GameOptionsScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // The menu opens with the screen's root alone; its controls are built
    // the first time a player comes here.
    BuildControls(fe, w.displayMode);
    // Escape does nothing until this flag is set again, so the screen cannot be left while it is
    // still coming in.
    w.menuReady = 0;
    w.editGameName = 0;
    w.editGamePassword = 0;
    const UiHandle root = H(fe, kRoot);
    frontend::Show(fe->Ui(), root, true);
    // Whatever the last visit left open or highlighted is hidden again before the screen slides
    // in.
    frontend::Show(fe->Ui(), H(fe, kList), false);
    Send(fe, kLevelButton, UiMsgHighlight, 0);
    for (int id : {kCancelHighlight, kOkHighlight, kLevelListBackdrop})
        frontend::Show(fe->Ui(), Find(fe, id), false);
    c.Slide(root, FrontEndSlide::kDelayedDown);
    c.SetChatLineEnabled(1);
}

// Starts the slide out and destroys nothing, so the next Show finds the controls and their
// contents in place and skips building.
void GameOptionsScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    c.Slide(H(fe, kRoot), FrontEndSlide::kUp);
    c.SetChatLineEnabled(0);
}

void GameOptionsScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id == kCancel || id == kOk) frontend::Show(fe->Ui(), Find(fe, id + 2), on != 0);
}

void GameOptionsScreen::ApplyGameCreateOptions(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    for (int g = 0; g < kOptionGroupCount; ++g) {
        const int value = GameOptionRaceValue(g, fe->GameOptions().record.choice[g]);
        // A choice that is no button of its group gives 0, and its race variable keeps the value
        // it had. With "no choice" (1) remembered for group 7, for example, variable 7 is not
        // touched, while 61032 there sets it to 2.
        if (value != 0) c.SetRaceVariable(g, value);
    }
}

// Leaves the screen open in every case. Only successful hosting empties the two boxes; the record
// keeps the copied texts even then.
void GameOptionsScreen::Confirm(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    const UiHandle name = H(fe, kName), password = H(fe, kPassword);
    // Both texts are copied before anything can fail, so the record holds what was typed even when
    // no game is hosted.
    CopyBoxText(fe->Ui(), name, fe->GameOptions().record.name);
    CopyBoxText(fe->Ui(), password, fe->GameOptions().record.password);
    // The race variables are set before HostGame is called, and they stay set if hosting fails.
    ApplyGameCreateOptions(fe);
    if (fe->GameOptions().levelKey < 0) {
        // Nothing to host yet: the texts stay for when a level is chosen.
        plat::DebugPrintf("GameOptionsScreen: OK without a level hosts nothing\n");
        return;
    }
    std::string failure;
    if (!c.HostGame(fe->GameOptions().record, fe->GameOptions().levelKey, &failure)) {
        // The player sees why, and what was typed stays for another try.
        plat::DebugPrintf("GameOptionsScreen: hosting level %d failed: %s\n", fe->GameOptions().levelKey,
                          plat::EscapeLogText(failure).c_str());
        if (!failure.empty()) c.ShowNoticeText(failure.c_str());
        return;
    }
    SetBoxText(fe->Ui(), name, "");
    SetBoxText(fe->Ui(), password, "");
}

void GameOptionsScreen::AddLevelRow(FrontEndScreenContext* fe, const char* text, int key, int flag) {
    if (fe == nullptr) return;
    const UiHandle list = H(fe, kList);
    int32_t n = 0;
    // The count taken before the insertion is the index of the row about to be appended: 0 for an
    // empty list, 3 after three rows. Counting afterwards would attach the key one row too far.
    fe->Ui().SendMessage(list, UiMsgListGetCount, reinterpret_cast<UiParam>(&n), 0);
    fe->Ui().SendMessage(list, UiMsgListInsertText, static_cast<UiParam>(-1),
                         reinterpret_cast<UiParam>(text ? text : ""));
    fe->Ui().SendMessage(list, UiMsgListSetData, static_cast<UiParam>(n), static_cast<UiParam>(key));
    // A key outside the table still gets its row in the list, but no record, as it would index
    // past the array.
    if (fe == nullptr || key < 0 || key >= kLevelRowCount) return;
    LevelRowRecord& r = fe->LevelRows()[key];
    // A text too long for the record is cut and still ends with a zero.
    std::snprintf(r.text, sizeof r.text, "%s", text ? text : "");
    r.key = key;
    r.flag = flag;
}

// Value 0 disables the group. Any other value enables all its buttons, checks the one with that id
// and remembers it. An id outside the group, such as 1, therefore leaves every button enabled and
// none checked.
void GameOptionsScreen::SelectOption(FrontEndScreenContext* fe, int group, int value) {
    if (group < 0 || group >= kOptionGroupCount) return;
    const GameOptionGroupRange r = GameOptionGroupIds(group);
    if (value == 0) {
        // Checks and the remembered choice are left alone, so a disabled group still gives its
        // value to ApplyGameCreateOptions: 61024 in group 5 sets variable 5 to 1.
        for (int id = r.first; id <= r.last; ++id) Send(fe, id, UiMsgEnable, 0);
        return;
    }
    for (int id = r.first; id <= r.last; ++id) {
        Send(fe, id, UiMsgEnable, 1);
        Send(fe, id, UiMsgSetCheck, id == value ? 1 : 0);
    }
    fe->GameOptions().record.choice[group] = value;
}

void GameOptionsScreen::SelectOption4WithoutLast(FrontEndScreenContext* fe, int value) {
    // The loop stops before the last id, so 61014 to 61017 are enabled, and 61018 is disabled
    // after it.
    for (int id = kOption4First; id < kOption4Last; ++id) {
        Send(fe, id, UiMsgEnable, 1);
        Send(fe, id, UiMsgSetCheck, id == value ? 1 : 0);
    }
    Send(fe, kOption4Last, UiMsgEnable, 0);
    fe->GameOptions().record.choice[kOption4] = value;
}

// Sets the option buttons for a level in three steps: enable, restore the remembered checks, then
// apply the level's rules. The rules come last because they disable and reset part of what the
// first two steps did.
void GameOptionsScreen::SelectLevel(FrontEndScreenContext* fe, int key) {
    // The key's range and the context are tested before the record is read, so this order must
    // stay.
    const bool offered = key >= 0 && key < kLevelRowCount && fe != nullptr && fe->LevelRows()[key].flag != 0;
    if (!offered) {
        // The password and players groups are not in the list and stay usable for levels without
        // options.
        for (int g : {kOption4, kOption5, kOption6, kOption7, kOption8, kOptionSwitch})
            SelectOption(fe, g, 0);
        return;
    }
    // One sweep works because these five groups have consecutive ids, 61014 to 61032. It also
    // undoes what an earlier level disabled, and a group whose rule is kKeep then stays enabled,
    // such as 61019..61023 for level 11.
    for (int id = kOption4First; id <= kOption8Last; ++id) Send(fe, id, UiMsgEnable, 1);
    for (int g : {kOption4, kOption5, kOption6, kOption7, kOption8})
        Send(fe, fe->GameOptions().record.choice[g], UiMsgSetCheck, 1);
    UpdateGameOptionRules(fe, key);
}

int GameOptionsScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                               UiParam lparam) {
    // Looked up again for each message, so after DetachFrontEndScreens the controls of this root
    // change nothing.
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        // The list's selection is taken out first because its `lparam` carries the chosen row; the
        // other notifications go on to Clicked and SetHighlight.
        if (event == UiMsgListGetSelection && id == kLevelList) {
            LevelChosen(fe, static_cast<int>(static_cast<int32_t>(lparam)));
            return 0;
        }
        RouteButtonEvent(fe, event, id, Clicked, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case vk::kReturn:
            return EnterKey(fe);
        case vk::kEscape:
            return EscapeKey(fe);
        case vk::kLeft:
        case vk::kRight: {
            const int id = PressedKey(wparam) == vk::kLeft ? c.FocusLeft() : c.FocusRight();
            // With no control on that side, the key is passed on and the pointer stays where it
            // is.
            if (id == 0) return 0;
            c.PointAtControl(H(fe, kPanel), id);
            return 1;
        }
        case vk::kUp:
            StepRow(fe, -1);
            // Up and Down return 0 even after moving the focus, unlike Left and Right, which
            // return 1 when they have moved.
            return 0;
        case vk::kDown:
            StepRow(fe, 1);
            return 0;
        default:
            return 0;
    }
}
