/*
 * Puts three buttons under a hidden root and turns clicks and keys into calls: save and quit ask
 * QuizDialog with 1 or 0, settings opens its own screen. Create must run first, because the root
 * it stores in the shared window handles is what the other methods show, hide and search. Open and
 * Close change systemMenuOpen together with the root's visibility and move the focus. Handler gets
 * button events as notifications and keys as input previews.
 */
#include "screens/ingame/system_menu.h"

#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/game_settings_screen.h"
#include "screens/ingame/hud_pictures.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/quiz_dialog.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

UiHandle Picture(InGameScreenContext& cx, int type, int picture, int x, int y, int id, UiHandle parent,
                 ScreenHandler handler = nullptr) {
    return GsPicture(cx.Ui(), type, HudPick(picture, H(cx).displayMode), x, y, id, parent, H(cx).displayMode,
                     handler);
}

void Show(UiManager& ui, UiHandle w, bool on) {
    GsShow(ui, w, on);
}

}  // namespace

void SystemMenuScreen::Create(InGameScreenContext& cx, int displayMode) {
    GameScreenHandles& h = H(cx);
    // A mode outside 1..3 leaves the stored one in place. This comes before the first Picture
    // call, which picks its image by h.displayMode.
    if (displayMode >= 1 && displayMode <= 3) h.displayMode = displayMode;
    const UiHandle root = Picture(cx, UiTypeImage, kPicSystemMenuBg, 768, 432, 0, 0, Handler);
    h.systemMenuRoot = root;
    cx.Ui().SendMessage(root, UiMsgSetOpacity, 50, 0);
    Picture(cx, UiTypeImage, kPicSystemMenuFrame, 0, 0, 0, root);
    static const int kButtons[3] = {kPicSaveButton, kPicSettingsButton, kPicQuitButton};
    // Button i gets id kSave + i and its highlight kSave + 3 + i, at the same place 60 apart: for
    // i = 2 that is button 50003 and highlight 50006 at y 150. SetHighlight and Open rely on this
    // distance of 3.
    for (int i = 0; i < 3; ++i) {
        const UiHandle highlight =
            Picture(cx, UiTypeImage, kPicSystemHighlight, 29, 30 + 60 * i, kSave + 3 + i, root);
        cx.Ui().SendMessage(highlight, UiMsgSetOpacity, 65, 0);
        Picture(cx, UiTypePushButton, kButtons[i], 29, 30 + 60 * i, kSave + i, root);
    }
    Show(cx.Ui(), root, false);
    CreateItemDescriptionBox(cx);
}

void CreateItemDescriptionBox(InGameScreenContext& cx) {
    const UiHandle box = cx.Ui().CreateWidget(UiTypeImage, kItemDescriptionPicture, 0, 0,
                                              kItemDescriptionWidth, kItemDescriptionHeight, 0,
                                              ingame::kDescriptionBox, 0, nullptr, &GameScreenStyle);
    H(cx).descriptionBox = box;
    cx.Ui().SendMessage(box, UiMsgSetOpacity, 70, 0);
    // Filled through the pointer in the message; if it stays 0 the depth is left alone.
    uint32_t image = 0;
    cx.Ui().SendMessage(box, UiMsgGetImage, reinterpret_cast<UiParam>(&image), 0);
    // Above every window.
    if (image) UiResources::SetImageDepth(image, 0x6FFFFFFF);
    cx.Ui().AddTextItem(box, ingame::kDescriptionText, kItemDescriptionWidth, kItemDescriptionHeight, 0, 0,
                        0);
    cx.Ui().MoveItem(box, ingame::kDescriptionText, 0, 0);
    // One above the picture's depth of 0x6FFFFFFF, so the text is not covered by its own box.
    cx.Ui().SendMessage(box, UiMsgSetItemOrder, ingame::kDescriptionText, 0x70000000);
    Show(cx.Ui(), box, false);
}

void SystemMenuScreen::SetHighlight(InGameScreenContext& cx, int id, int on) {
    // The handler passes on whatever id the mouse entered or left, so ids that are not buttons are
    // dropped here.
    if (id >= kSave && id <= kQuit) Show(cx.Ui(), cx.Ui().FindChild(H(cx).systemMenuRoot, id + 3), on != 0);
}

void SystemMenuScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    FocusSystemMenu(cx);
    h.systemMenuOpen = 1;
    Show(cx.Ui(), h.systemMenuRoot, true);
    // Showing the root brings its parts up too, so the highlights are hidden after it, not before.
    for (int id = kSave + 3; id <= kQuit + 3; ++id)
        Show(cx.Ui(), cx.Ui().FindChild(h.systemMenuRoot, id), false);
}

void SystemMenuScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    h.systemMenuOpen = 0;
    Show(cx.Ui(), h.systemMenuRoot, false);
    FocusHudMenu(cx, 4);
}

int SystemMenuScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        // The notification packs the event in the upper bits of wparam and the control id in the
        // low 16.
        const uint32_t event = static_cast<uint32_t>(wparam >> 16);
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (event == UiMsgMouseEnter) {
            ui.PlaySound(ingame::kSoundMove, 1);
            SetHighlight(cx, id, 1);
        } else if (event == UiMsgMouseLeave) {
            SetHighlight(cx, id, 0);
        } else if (event == UiMsgLButtonDown) {
            ui.PlaySound(ingame::kSoundPush, 1);
            if (id == kSave) {
                QuizDialog::Ask(cx, 1);
            } else if (id == kSettings) {
                GameSettingsScreen::Open(cx);
            } else if (id == kQuit) {
                QuizDialog::Ask(cx, 0);
            }
        } else if (event == UiMsgRButtonDown) {
            Close(cx);
        }
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
    if (rec == nullptr || rec->message != UiMsgKeyDown) return 0;
    switch (static_cast<int>(rec->wparam & 0xFF)) {
        case 27:
            Close(cx);
            return 1;
        case 98:
            // Row steps move the pointer to the newly focused button, and key 101 then presses
            // whatever lies under the pointer.
            PointAtStep(ui, H(cx).systemMenuRoot, FocusNextRow(cx));
            return 0;
        case 104:
            PointAtStep(ui, H(cx).systemMenuRoot, FocusPrevRow(cx));
            return 0;
        case 101:
            PressAtPointer(ui);
            return 1;
        default:
            return 0;
    }
}
