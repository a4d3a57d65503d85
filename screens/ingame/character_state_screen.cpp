/*
 * Builds a window of two overlapping pages under one root and switches between them by mouse or
 * keypad. The widget handles and the open flag live in the context's window handles, not in this
 * class, so Create must run before the other calls can find their widgets. Text is pushed in from
 * outside by item id, and the id alone decides which page receives it. Mouse presses and keys both
 * arrive at the root's handler, which changes the page or closes the window. Key steps also move
 * the context's focus position, whose column 0 stands for the base page and column 1 for the
 * weapon page.
 */
#include "screens/ingame/character_state_screen.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"

using namespace ingame;

namespace {

// An item's id and its unscaled position within its page; Create passes x and y through Scaled for
// the display mode.
struct TextPlace {
    int id, x, y;
};

// The ids here must fill kFirstBaseText to kLastBaseText, because SetText picks the page by that
// range and not by this table.
constexpr TextPlace kBaseTexts[] = {
    {30005, 64, 38},  {30006, 64, 56},   {30007, 103, 84},  {30008, 103, 102},
    {30009, 70, 134}, {30010, 70, 152},  {30011, 70, 170},  {30012, 70, 196},
    {30013, 70, 214}, {30014, 204, 214}, {30015, 184, 242},
};
// Listed line by line across two columns, x 82 and x 227, so the ids are not in numeric order:
// 30016 to 30022 run down the left and 30023 to 30027 down the right. Item 30028 sits at 184, 242,
// the same place as 30015 on the base page.
constexpr TextPlace kWeaponTexts[] = {
    {30016, 82, 43},  {30023, 227, 43}, {30017, 82, 69},   {30024, 227, 69}, {30018, 82, 95},
    {30025, 227, 95}, {30019, 82, 121}, {30026, 227, 121}, {30020, 82, 147}, {30027, 227, 147},
    {30021, 82, 172}, {30022, 82, 198}, {30028, 184, 242},
};
// Text items keep this size in every mode; only their places are scaled.
constexpr int kTextWidth = 100, kTextHeight = 20;

// Both pages lie at 0, 0 of the root, so one must be hidden whenever the other is shown.
void ShowWeaponPage(InGameScreenContext& cx, bool weapon) {
    GameScreenHandles& w = cx.Windows();
    Show(cx.Ui(), w.stateWeaponPage, weapon);
    Show(cx.Ui(), w.stateBasePage, !weapon);
}

// The tabs lie on different pages, so the parent has to be looked up from the id. Id 0 means no
// focused control and leaves the pointer alone.
void PointAtFocus(InGameScreenContext& cx, int id) {
    if (id) cx.PointAtControl(cx.Ui().FindChild(CharacterStateScreen::FocusParent(cx, id), id));
}

}  // namespace

void CharacterStateScreen::Create(InGameScreenContext& cx, int mode) {
    GameScreenHandles& w = cx.Windows();
    // The root takes the size of the base background, so the page at 0, 0 fills it exactly.
    const NameRowEntry& size = InGameWindowPick(kPicBaseBackground, mode);
    const UiHandle root = cx.Ui().CreateWidget(UiTypeImage, nullptr, Scaled(710, mode), Scaled(390, mode),
                                               size.width, size.height, 0, 0, 0, Handler, &kGameScreenStyle);
    w.stateRoot = root;

    const UiHandle base = MakePicture(cx.Ui(), UiTypeImage, kPicBaseBackground, 0, 0, 0, root, mode);
    w.stateBasePage = base;
    Opacity(cx.Ui(), base, 50);
    MakePicture(cx.Ui(), UiTypeImage, kPicBaseFrame, 0, Scaled(26, mode), 0, base, mode);
    // Each page carries its own pair of tab buttons: its own tab in the selected picture and the
    // other page's tab in the plain one. That is why two tabs need four control ids.
    MakePicture(cx.Ui(), UiTypePushButton, kPicBaseTabSelected, 0, 0, kBaseTab, base, mode);
    MakePicture(cx.Ui(), UiTypePushButton, kPicWeaponTab, Scaled(114, mode), 0, kBasePageWeaponTab, base,
                mode);
    for (const TextPlace& t : kBaseTexts)
        MakeTextItem(cx.Ui(), base, t.id, kTextWidth, kTextHeight, Scaled(t.x, mode), Scaled(t.y, mode));

    const UiHandle weapon = MakePicture(cx.Ui(), UiTypeImage, kPicWeaponBackground, 0, 0, 0, root, mode);
    w.stateWeaponPage = weapon;
    Opacity(cx.Ui(), weapon, 50);
    MakePicture(cx.Ui(), UiTypeImage, kPicWeaponFrame, 0, Scaled(26, mode), 0, weapon, mode);
    MakePicture(cx.Ui(), UiTypePushButton, kPicBaseTab, 0, 0, kWeaponPageBaseTab, weapon, mode);
    MakePicture(cx.Ui(), UiTypePushButton, kPicWeaponTabSelected, Scaled(114, mode), 0, kWeaponTab, weapon,
                mode);
    for (const TextPlace& t : kWeaponTexts)
        MakeTextItem(cx.Ui(), weapon, t.id, kTextWidth, kTextHeight, Scaled(t.x, mode), Scaled(t.y, mode));

    Show(cx.Ui(), root, false);
    Show(cx.Ui(), weapon, false);
}

// Null text is written as an empty string, which blanks the item. An id such as 30004, below both
// ranges, leaves page at 0 and nothing is written.
void CharacterStateScreen::SetText(InGameScreenContext& cx, const char* text, int id) {
    GameScreenHandles& w = cx.Windows();
    UiHandle page = 0;
    if (id >= kFirstBaseText && id <= kLastBaseText) page = w.stateBasePage;
    if (id >= kFirstWeaponText && id <= kLastWeaponText) page = w.stateWeaponPage;
    if (!page) return;
    cx.Ui().ClearItem(page, id);
    cx.Ui().SetItemText(page, id, text ? text : "", 0, cx.Ui().GetFontHeight());
}

// Any id other than kBaseTab resolves to the weapon page, so this is meant for the two ids of the
// focus set, not for the text items.
UiHandle CharacterStateScreen::FocusParent(InGameScreenContext& cx, int id) {
    GameScreenHandles& w = cx.Windows();
    return id == kBaseTab ? w.stateBasePage : w.stateWeaponPage;
}

void CharacterStateScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.stateOpen = 1;
    // Showing the root shows its pages: the weapon page is hidden after it.
    Show(cx.Ui(), w.stateRoot, true);
    ShowWeaponPage(cx, false);
    // Comes last because the focus set points at the base page's tab, which has to be showing by
    // then.
    cx.FocusCharacterState();
}

void CharacterStateScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.stateOpen = 0;
    Show(cx.Ui(), w.stateRoot, false);
    cx.FocusHudMenu(kHudButton);
}

int CharacterStateScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        const uint32_t event = NotifyEvent(wparam);
        const int id = NotifyControl(wparam);
        // The push sound plays for a left press on any control that notifies, including the
        // selected tabs, which switch nothing.
        if (event == UiMsgLButtonDown) {
            ui.PlaySound(kSoundInGamePush, 1);
            if (id == kWeaponPageBaseTab) ShowWeaponPage(cx, false);
            if (id == kBasePageWeaponTab) ShowWeaponPage(cx, true);
        } else if (event == UiMsgRButtonDown) {
            // A right press on any notifying control closes the window, whichever page is showing.
            Close(cx);
        }
        return 0;
    }
    // From here on 1 means the key was used up and 0 leaves it to others.
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case vk::kEscape:
            Close(cx);
            return 1;
        case vk::kNumpad4: {
            // The two tabs do not wrap: left of the base tab is nothing.
            if (cx.FocusRow() < 0 || cx.FocusColumn() < 1) return 0;
            // The position moves first because FocusControl reads the id from it. The page is
            // switched before the pointer moves, so that the tab pointed at is on the visible
            // page.
            cx.SetFocusPosition(cx.FocusRow(), cx.FocusColumn() - 1);
            ShowWeaponPage(cx, false);
            PointAtFocus(cx, cx.FocusControl());
            return 1;
        }
        case vk::kNumpad6: {
            // With a row of two, column 0 passes (0 >= 1 is false) and moves to the weapon tab,
            // while column 1 stops here. A row length of 0 stops here too.
            if (cx.FocusRow() < 0 || cx.FocusColumn() >= cx.FocusRowLength() - 1) return 0;
            cx.SetFocusPosition(cx.FocusRow(), cx.FocusColumn() + 1);
            ShowWeaponPage(cx, true);
            PointAtFocus(cx, cx.FocusControl());
            return 1;
        }
        default:
            return 0;
    }
}
