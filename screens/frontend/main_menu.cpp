/*
 * Builds the first menu screen and sends its five buttons on to the load, account, settings and
 * quit screens. Create makes the widgets and keeps the root's handle in the shared front-end
 * words, and later lookups start from that root. Handler receives the root's messages: button
 * notices go to Clicked or SetHighlight, keys move the focus or click at the pointer. Clicked
 * leaves the choice in the shared words (gameKind, online, toLobby) and swaps the screens, with
 * Hide and Show sliding the pieces out and in.
 */
#include "screens/frontend/main_menu.h"

#include "screens/frontend/account_check_dialog.h"
#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/front_end_quiz.h"
#include "screens/frontend/load_game_screen.h"

using namespace frontend;

namespace {

// Indexed like the buttons: entry k is the face of control kSinglePlayer + k, so this order has to
// follow the Control enum, not the picture numbers. Entry 3, kPicMain0300, belongs to kSettings.
const int kButtonPictures[5] = {kPicMain0100, kPicMain0500, kPicMain0600, kPicMain0300, kPicMain0400};

// Meant for the logos and plates, which are the root's own children. Buttons and highlights lie
// inside the plates and are looked up through them.
UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Ui().FindChild(fe->Words().mainMenuRoot, id);
}

// Single player and LAN: the local saves in the load screen.
void OpenLocalLoad(FrontEndScreenContext* fe, int gameKind) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    LoadGameScreen::ClearInfo(fe);
    if (w.loggedIn) {
        // Back from online play: the list held the account's saves.
        w.loggedIn = 0;
        // Clear, scan, then show, so that page 0 is drawn from the local saves. When loggedIn was
        // already 0 this block is skipped and the list stays as it was.
        c.SaveSlots().Clear();
        c.SaveSlots().ScanFolder();
        LoadGameScreen::ShowPage(fe, 0, -1);
        LoadGameScreen::SelectSlot(fe, -1);
    }
    w.online = 0;
    // 1 for single player and 2 for LAN; the online button sets 3 itself in Clicked.
    w.gameKind = gameKind;
    MainMenuScreen::Hide(fe);
    LoadGameScreen::Show(fe);
    c.FocusLoadGame();
}

void Clicked(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    switch (id) {
        case MainMenuScreen::kSinglePlayer:
            OpenLocalLoad(fe, 1);
            // Only single player leaves this at 0; LAN and online both set it to 1.
            w.toLobby = 0;
            break;
        case MainMenuScreen::kLan:
            OpenLocalLoad(fe, 2);
            w.toLobby = 1;
            c.StartLanLobby();
            break;
        case MainMenuScreen::kOnline:
            MainMenuScreen::Hide(fe);
            w.accountBoxEditing = 0;
            w.passwordBoxEditing = 0;
            LoadGameScreen::ClearInfo(fe);
            w.online = 1;
            w.gameKind = 3;
            // A player still logged in skips the account dialog. Create and OpenLocalLoad both
            // zero loggedIn, so a visit to single player or LAN in between brings the dialog back
            // here.
            if (w.loggedIn) {
                LoadGameScreen::Show(fe);
                c.FocusLoadGame();
            } else {
                CheckUserDialog::Show(fe);
                // After the dialog's own Show, so that it opens with the message panel hidden.
                Show(fe->Ui(), w.accountMessagePanel, false);
                c.FocusCheckUser();
            }
            w.toLobby = 1;
            break;
        case MainMenuScreen::kSettings:
            MainMenuScreen::Hide(fe);
            c.ShowMenuSettings();
            c.FocusMenuSettings();
            break;
        case MainMenuScreen::kQuit:
            // The question replaces the menu at once, without a slide.
            w.quitPrompt = 1;
            Show(fe->Ui(), w.mainMenuRoot, false);
            FrontEndQuizDialog::Show(fe);
            c.FocusQuizDialog();
            break;
        default:
            break;
    }
}

}  // namespace

// Stores the display mode as well as using it: MenuSettingsScreen::Show reads displayMode to build
// its controls, so this has to run before that screen is first shown.
void MainMenuScreen::Create(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    w.loggedIn = 0;
    w.online = 0;
    w.displayMode = mode;

    const UiHandle root = MakeRoot(fe, kRoot, Handler, nullptr);
    w.mainMenuRoot = root;
    MakePicture(fe->Ui(), UiTypeImage, kPicLogo02, Scaled(382, mode), Scaled(20, mode), kLogo02, root, mode);
    MakePicture(fe->Ui(), UiTypeImage, kPicLogo01, Scaled(334, mode), Scaled(100, mode), kLogo01, root, mode);
    MakePicture(fe->Ui(), UiTypeImage, kPicLogo03, Scaled(474, mode), Scaled(255, mode), kLogo03, root, mode);
    w.layoutX = Scaled(437, mode);
    UiHandle plates[5] = {}, highlights[5] = {};
    for (int k = 0; k < 5; ++k) {
        // Plate tops are 65 units apart before scaling: 330, 395, 460, 525 and 590. Highlight and
        // button sit at 0, 0 inside their plate and so move with it when it slides.
        plates[k] = MakePicture(fe->Ui(), UiTypeImage, kPicMainPlate, w.layoutX, Scaled(330 + 65 * k, mode),
                                kPlate + k, root, mode);
        highlights[k] =
            MakePicture(fe->Ui(), UiTypePushButton, kPicMainHighlight, 0, 0, kHighlight + k, plates[k], mode);
    }
    for (int k = 0; k < 5; ++k)
        MakePicture(fe->Ui(), UiTypePushButton, kButtonPictures[k], 0, 0, kSinglePlayer + k, plates[k], mode);
    for (int k = 0; k < 5; ++k) {
        Opacity(fe->Ui(), plates[k], 50);
        Opacity(fe->Ui(), highlights[k], 65);
        // The namespace is spelled out because plain Show would find this class's own Show first.
        frontend::Show(fe->Ui(), highlights[k], false);
    }
    fe->FocusMainMenu();
    fe->Ui().LoadSound("push_button", kSoundPushButton);
    fe->Ui().LoadSound("button_move", kSoundButtonMove);
    fe->Ui().LoadSound("interface_move", kSoundInterfaceMove);
    fe->Ui().LoadSound("start_game", kSoundStartGame);
}

UiHandle MainMenuScreen::FocusParent(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return {};  // no front end: no control
    // Button ids run ten above their plates: kOnline, 10016, gives plate 10006, which is kPlate +
    // 2. Other ids get the root.
    if (id >= kSinglePlayer && id <= kQuit) return Find(fe, id - 10);
    return fe->Words().mainMenuRoot;
}

void MainMenuScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    if (id < kSinglePlayer || id > kQuit) return;
    // Ten below the button is its plate and five below is its highlight: 10016 gives 10011 inside
    // plate 10006. The range check above keeps this arithmetic from hitting unrelated controls.
    frontend::Show(fe->Ui(), fe->Ui().FindChild(Find(fe, id - 10), id - 5), on != 0);
}

void MainMenuScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    frontend::Show(fe->Ui(), w.mainMenuRoot, true);
    // A highlight may still be lit from the click that left the menu.
    for (int k = 0; k < 5; ++k)
        frontend::Show(fe->Ui(), fe->Ui().FindChild(Find(fe, kPlate + k), kHighlight + k), false);
    c.Slide(Find(fe, kLogo01), FrontEndSlide::kDelayedRight);
    c.Slide(Find(fe, kLogo02), FrontEndSlide::kDelayedDown);
    c.Slide(Find(fe, kLogo03), FrontEndSlide::kDelayedLeft);
    // The upper three plates and the lower two move in opposite directions; Hide sends each group
    // back the way it came.
    for (int k = 0; k < 3; ++k) c.Slide(Find(fe, kPlate + k), FrontEndSlide::kDelayedDown);
    for (int k = 3; k < 5; ++k) c.Slide(Find(fe, kPlate + k), FrontEndSlide::kDelayedUp);
}

void MainMenuScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    w.menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    c.Slide(Find(fe, kLogo01), FrontEndSlide::kLeft);
    c.Slide(Find(fe, kLogo02), FrontEndSlide::kUp);
    c.Slide(Find(fe, kLogo03), FrontEndSlide::kRight);
    for (int k = 0; k < 3; ++k) c.Slide(Find(fe, kPlate + k), FrontEndSlide::kUp);
    for (int k = 3; k < 5; ++k) c.Slide(Find(fe, kPlate + k), FrontEndSlide::kDown);
    // The root is hidden through the slide mechanism, not directly, so that the pieces can be seen
    // leaving.
    c.Slide(w.mainMenuRoot, FrontEndSlide::kHideAfterSlide);
}

int MainMenuScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam,
                            UiParam lparam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    (void)lparam;
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        RouteButtonEvent(fe, event, id, Clicked, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case vk::kReturn:
            // Return clicks whatever lies under the pointer. This works for the keyboard because
            // the arrow keys below move the pointer onto the focused control.
            c.ClickAtPointer();
            return 1;
        case vk::kUp:
        case vk::kDown: {
            const int id = PressedKey(wparam) == vk::kUp ? c.FocusUp() : c.FocusDown();
            // An id of 0 means there is no control to point at, and the pointer stays put.
            if (id) c.PointAtControl(FocusParent(fe, id), id);
            return 0;
        }
        default:
            return 0;
    }
}
