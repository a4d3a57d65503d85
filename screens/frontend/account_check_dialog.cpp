/*
 * Builds and runs a dialog that takes an account name and a password and starts an online login
 * with them. The root is made first and the controls later, on the first Show, and the handles and
 * editing flags live in the front end's shared words. Handler is the way in for input: button
 * events go on to Clicked and SetHighlight, while keys move the pointer between controls, click,
 * or cancel. A login that starts hands over to the load screen, and one that fails opens a message
 * panel inside the dialog.
 */
#include "screens/frontend/account_check_dialog.h"

#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/load_game_screen.h"
#include "screens/frontend/main_menu.h"
#include "screens/frontend/network_pictures.h"
#include "ui/drag_layer.h"

using namespace frontend;

namespace {

UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Ui().FindChild(fe->Words().accountRoot, id);
}

// Takes name, width and height from the picture table for this display mode. The position is used
// as given, so callers scale x and y themselves.
UiHandle MakeNetPicture(UiManager& ui, int type, int picture, int x, int y, int id, UiHandle parent, int mode,
                        ScreenHandler handler = nullptr) {
    const NameRowEntry& e = NetworkPick(picture, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, handler, &kFrontEndStyle);
}

void DetachCarets(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    const FrontEndWords& w = fe->Words();
    fe->Ui().DetachCaret(w.accountBox);
    fe->Ui().DetachCaret(w.passwordBox);
}

// Reads a box whole: the boxes take kTextLength characters, the buffer has
// room for all of them and the terminator.
void ReadBox(UiManager& ui, UiHandle box, char (&out)[CheckUserDialog::kTextLength + 1]) {
    // Emptied first, so the buffer is a valid empty string even if the message writes nothing, as
    // when the box was never built.
    out[0] = '\0';
    // Because out is a reference to an array, sizeof gives the full 17 bytes (16 characters and
    // the terminator), not the size of a pointer.
    ui.SendMessage(box, UiMsgGetText, sizeof out, reinterpret_cast<UiParam>(out));
}

// Leaves for the main menu without a login. The focus moves to the menu before the dialog is
// hidden, and both carets are detached because either box may have been in use.
void Cancel(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    fe->Ui().SendMessage(w.mainMenuRoot, UiMsgSetFocus, 1, 0);
    c.FocusMainMenu();
    Show(fe->Ui(), w.accountRoot, false);
    DetachCarets(fe);
    MainMenuScreen::Show(fe);
}

// Reads both boxes, starts the login and then takes one of two ways. On failure the dialog stays
// open with the lobby's state text over it; on success the save list is emptied and asked for
// again, and the load screen replaces the dialog.
void LogIn(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    char account[CheckUserDialog::kTextLength + 1];
    char password[CheckUserDialog::kTextLength + 1];
    ReadBox(fe->Ui(), w.accountBox, account);
    ReadBox(fe->Ui(), w.passwordBox, password);
    DetachCarets(fe);
    const bool ok = c.Net().StartOnlineLogin(account, password);
    // The typed password is not kept in this frame longer than needed.
    for (char& ch : password) ch = '\0';
    if (!ok) {
        Show(fe->Ui(), w.accountMessagePanel, true);
        // The panel is shown first and then given the delayed hide, so the message goes away
        // without a click; a click on it closes it sooner.
        c.Slide(w.accountMessagePanel, FrontEndSlide::kHideAfterDelay);
        CheckUserDialog::ShowMessage(fe, c.Net().LobbyStateText().c_str());
        return;
    }
    // Must come before LoadOnlineSaveSlots: the slots still hold the earlier list, and clearing
    // them afterwards could throw away the account's own saves.
    c.SaveSlots().Clear();
    LoadGameScreen::ShowPage(fe, 0, -1);
    c.Net().FetchNews();
    c.Net().LoadOnlineSaveSlots();
    LoadGameScreen::SelectSlot(fe, -1);
    // The saves were only asked for above and the lobby may answer later, so the load page is
    // marked to be filled again.
    w.loadRefreshPending = 1;
    w.loggedIn = 1;
    Show(fe->Ui(), w.accountRoot, false);
    LoadGameScreen::Show(fe);
    c.FocusLoadGame();
    w.toLobby = 1;
}

void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    // A click on a box gives that box the keys; any other takes them back.
    if (id != CheckUserDialog::kAccountBox && id != CheckUserDialog::kPasswordBox)
        fe->Ui().SendMessage(w.accountRoot, UiMsgSetFocus, 0, 0);
    switch (id) {
        case CheckUserDialog::kMessage:
        case CheckUserDialog::kMessagePanel:
            Show(fe->Ui(), w.accountMessagePanel, false);
            // Closing the message empties the password but leaves the account name, so a retry
            // needs only the password typed again.
            fe->Ui().SendMessage(w.passwordBox, UiMsgSetText, reinterpret_cast<UiParam>(""), 0);
            break;
        case CheckUserDialog::kOk:
            LogIn(fe);
            break;
        case CheckUserDialog::kCancel:
            Cancel(fe);
            break;
        default:
            break;
    }
}

// Return does one of three things. Away from the boxes it clicks what is under the pointer; on a
// box not being edited it starts editing; on a box being edited it stops. For example, with the
// focus on the account box, the first Return sets accountBoxEditing and returns 1, and the second
// clears it, drops the caret and returns 0.
int EnterKey(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    const int at = c.FocusControl();
    const bool account = at == CheckUserDialog::kAccountBox;
    if (!account && at != CheckUserDialog::kPasswordBox) {
        c.ClickAtPointer();
        return 1;
    }
    // References, not copies: the writes below change the flags in the shared words.
    uint8_t& flag = account ? w.accountBoxEditing : w.passwordBoxEditing;
    uint8_t& other = account ? w.passwordBoxEditing : w.accountBoxEditing;
    const UiHandle box = account ? w.accountBox : w.passwordBox;
    if (flag) {
        flag = 0;
        fe->Ui().DetachCaret(box);
        fe->Ui().SendMessage(box, UiMsgKillFocus, 0, 0);
        return 0;
    }
    // At most one box is marked as edited, so starting one clears the other's flag and takes its
    // caret before the click lands.
    flag = 1;
    other = 0;
    fe->Ui().DetachCaret(account ? w.passwordBox : w.accountBox);
    c.ClickAtPointer();
    return 1;
}

}  // namespace

void CheckUserDialog::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

// Makes the hidden root and forgets the old control handles. Zeroing accountBox matters most,
// since BuildControls takes a nonzero value to mean the controls exist and would otherwise build
// nothing under the new root.
void CheckUserDialog::CreateRoot(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    // The controls of an earlier menu are destroyed.
    w.accountBox = w.passwordBox = w.accountMessagePanel = 0;
    const NameRowEntry& e = NetworkPick(kPicCheckUserBackground, mode);
    const UiHandle root = fe->Ui().CreateWidget(UiTypeImage, nullptr, Scaled(300, mode), Scaled(250, mode),
                                                e.width, e.height, 0, 0, 0, Handler, &kFrontEndStyle);
    w.accountRoot = OwnRoot(fe, root);
    // The namespace is spelled out because inside a member function plain Show finds
    // CheckUserDialog::Show, which takes other arguments.
    frontend::Show(fe->Ui(), root, false);
}

// Fills the root with its controls once; later calls return at the accountBox test. Positions are
// relative to the parent, so the background at 0, 0 covers the root.
void CheckUserDialog::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.accountRoot;
    if (root == 0 || w.accountBox != 0) return;  // no root, or built already
    // The root's picture, drawn under the rest; it takes no pointer, so a
    // click on it reaches the root as a click on the root's own picture would.
    const UiHandle background =
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicCheckUserBackground, 0, 0, 0, root, mode);
    fe->Ui().SendMessage(background, UiMsgSetMouseTransparent, 1, 0);
    Opacity(fe->Ui(), background, 50);
    MakeNetPicture(fe->Ui(), UiTypeImage, kPicCheckUser, 0, 0, 0, root, mode);
    w.accountBox = fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(190, mode), Scaled(65, mode), 130, 20,
                                         0, kAccountBox, root, nullptr, &kFrontEndStyle);
    fe->Ui().SendMessage(w.accountBox, UiMsgSetMaxLength, kTextLength, 0);
    fe->Ui().SendMessage(w.accountBox, UiMsgSetText, reinterpret_cast<UiParam>(""), 0);
    w.passwordBox = fe->Ui().CreateWidget(UiTypeEditBox, nullptr, Scaled(190, mode), Scaled(120, mode), 130,
                                          30, 1, kPasswordBox, root, nullptr, &kFrontEndStyle);
    fe->Ui().SendMessage(w.passwordBox, UiMsgSetMaxLength, kTextLength, 0);
    fe->Ui().SendMessage(w.passwordBox, UiMsgSetText, reinterpret_cast<UiParam>(""), 0);
    const NameRowEntry& size = NetworkPick(kPicCheckUserBackground, mode);
    // Has no picture of its own but spans the whole dialog, so a click beside the message text
    // also reaches a control that closes it.
    w.accountMessagePanel = fe->Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, size.width, size.height, 0,
                                                  kMessagePanel, root, nullptr, &kFrontEndStyle);
    const UiHandle message = MakeNetPicture(fe->Ui(), UiTypeImage, kPicCheckUserMessage, Scaled(80, mode),
                                            Scaled(32, mode), kMessage, w.accountMessagePanel, mode);
    // A mode outside 1 to 3 falls back to entry 1, which keeps the index within the entries used
    // for real modes.
    const int inset = static_cast<int>(20 * DisplayScale[mode >= 1 && mode <= 3 ? mode : 1]);
    fe->Ui().AddTextItem(message, kMessageText, 300, 40, kFrontEndStyle.value, inset, inset);
    // Each highlight shares its button's position and is a separate control, so SetHighlight can
    // show or hide it without touching the button.
    const UiHandle cancelLight =
        MakeNetPicture(fe->Ui(), UiTypeImage, kPicNetQuizHighlight, Scaled(290, mode), Scaled(183, mode),
                       kCancelHighlight, root, mode);
    MakeNetPicture(fe->Ui(), UiTypePushButton, kPicNetQuizNo, Scaled(290, mode), Scaled(183, mode), kCancel,
                   root, mode);
    const UiHandle okLight = MakeNetPicture(fe->Ui(), UiTypeImage, kPicNetQuizHighlight, Scaled(40, mode),
                                            Scaled(183, mode), kOkHighlight, root, mode);
    MakeNetPicture(fe->Ui(), UiTypePushButton, kPicNetQuizYes, Scaled(40, mode), Scaled(183, mode), kOk, root,
                   mode);
    Opacity(fe->Ui(), cancelLight, 65);
    Opacity(fe->Ui(), okLight, 65);
    // The root ends hidden, so Show must make it visible after this call and not before.
    frontend::Show(fe->Ui(), root, false);
    frontend::Show(fe->Ui(), w.accountMessagePanel, false);
}

void CheckUserDialog::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    BuildControls(fe, fe->Words().displayMode);
    frontend::Show(fe->Ui(), fe->Words().accountRoot, true);
}

void CheckUserDialog::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id == kOk) frontend::Show(fe->Ui(), Find(fe, kOkHighlight), on != 0);
    if (id == kCancel) frontend::Show(fe->Ui(), Find(fe, kCancelHighlight), on != 0);
}

// Replaces the message text; null counts as empty. It does not open the panel, which the caller
// does.
void CheckUserDialog::ShowMessage(FrontEndScreenContext* fe, const char* text) {
    if (fe == nullptr) return;  // no front end: no screen to change
    const UiHandle message = fe->Ui().FindChild(fe->Words().accountMessagePanel, kMessage);
    fe->Ui().ClearItem(message, kMessageText);
    fe->Ui().SetItemText(message, kMessageText, text ? text : "", 0, fe->Ui().GetFontHeight());
}

// Returns 1 for keys that are used up here and 0 for the rest. Notifications return 0 even when a
// button acted on them.
int CheckUserDialog::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        RouteButtonEvent(fe, NotifyEvent(wparam), NotifyControl(wparam), Clicked, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const int key = PressedKey(wparam);
    // A quick way out for keys outside the span that holds those handled below. A new case with a
    // code outside it would never be reached unless this test is widened.
    if (key < vk::kReturn || key > vk::kDown) return 0;
    switch (key) {
        case vk::kReturn:
            return EnterKey(fe);
        case vk::kEscape:
            // While the menu is not ready Escape does nothing, but it still returns 1.
            if (w.menuReady) Cancel(fe);
            return 1;
        case vk::kLeft:
        case vk::kRight: {
            const int id = key == vk::kLeft ? c.FocusLeft() : c.FocusRight();
            // An id of 0 means there is no control in that direction, and the pointer stays where
            // it is.
            if (id) c.PointAtControl(w.accountRoot, id);
            return 1;
        }
        case vk::kUp:
        case vk::kDown: {
            const int id = key == vk::kUp ? c.FocusUp() : c.FocusDown();
            if (id) c.PointAtControl(w.accountRoot, id);
            return 0;
        }
        default:
            return 0;
    }
}
