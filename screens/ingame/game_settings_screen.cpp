/*
 * Runs the in-game window with the gamma, music and sound sliders. Create builds it hidden and
 * stores its handles in the context's window table, which the other methods read, so it must run
 * first. Handler turns button events and previewed input into calls: buttons reset, apply or
 * close, and keys move the focus or a slider. Apply sends the slider positions to the game, while
 * SetValues sets sliders and game together. Open and Close swap the window with the system menu.
 */
#include "screens/ingame/game_settings_screen.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"
#include "ui/slider.h"

using namespace ingame;

namespace {

// Relies on the three slider ids being consecutive, as Create numbers them from kGamma.
bool IsSlider(int id) {
    return id >= GameSettingsScreen::kGamma && id <= GameSettingsScreen::kSound;
}

UiHandle Find(InGameScreenContext& cx, int id) {
    return cx.Ui().FindChild(cx.Windows().settingsPanel, id);
}

void PointAt(InGameScreenContext& cx, int id) {
    // An id of 0 means that the focus step found no control, and the pointer stays where it is.
    if (!id) return;
    if (IsSlider(id))
        cx.PointAtSliderThumb(Find(cx, id));
    else
        cx.PointAtControl(Find(cx, id));
}

void Pressed(InGameScreenContext& cx, int id) {
    if (id == GameSettingsScreen::kDefaults) GameSettingsScreen::ResetSliders(cx);
    if (id == GameSettingsScreen::kApply) GameSettingsScreen::Apply(cx);
    if (id == GameSettingsScreen::kClose) GameSettingsScreen::Close(cx);
}

}  // namespace

void GameSettingsScreen::Create(InGameScreenContext& cx, int mode) {
    GameScreenHandles& w = cx.Windows();
    // A root button over the whole screen: clicks beside the window land on it and do nothing.
    const UiHandle root = MakeScreenRoot(cx.Ui(), UiTypePushButton, Handler);
    w.settingsRoot = root;
    const UiHandle panel = MakePicture(cx.Ui(), UiTypeImage, kPicSettingsBackground, Scaled(200, mode),
                                       Scaled(100, mode), 0, root, mode);
    w.settingsPanel = panel;
    Opacity(cx.Ui(), panel, 50);
    MakePicture(cx.Ui(), UiTypePushButton, kPicSettingsTitle, 0, 0, kTitle, panel, mode);
    MakePicture(cx.Ui(), UiTypeImage, kPicSettingsPage, 0, Scaled(50, mode), 0, panel, mode);

    // The thumb picture is picked for the display mode, so its size is used without scaling.
    const NameRowEntry& thumb = InGameWindowPick(kPicSettingsThumb, mode);
    SliderShape shape;
    shape.flags = 2;
    shape.thumbWidth = thumb.width;
    shape.thumbHeight = thumb.height;
    shape.thumb = thumb.name;
    shape.style = &kGameScreenStyle;
    // The heights are 1024-based, in the order gamma, music, sound. ResetSliders, Apply and
    // SetValues index the handles in this same order.
    const int rows[3] = {108, 203, 302};
    for (int k = 0; k < 3; ++k)
        w.settingsSliders[k] =
            cx.Ui().CreateWidget(UiTypeSlider, nullptr, Scaled(275, mode), Scaled(rows[k], mode),
                                 Scaled(345, mode), Scaled(22, mode), 1, kGamma + k, panel, nullptr, &shape);
    ResetSliders(cx);

    // Each highlight shares its button's position. Its id must be the button's id plus 3, because
    // SetHighlight finds it that way.
    const struct {
        int highlight, highlightPicture, button, buttonPicture, x;
    } buttons[3] = {
        {kDefaultsHighlight, kPicSettingsDefaultsHighlight, kDefaults, kPicSettingsDefaults, 500},
        {kApplyHighlight, kPicSettingsApplyHighlight, kApply, kPicSettingsApply, 400},
        {kCloseHighlight, kPicSettingsApplyHighlight, kClose, kPicSettingsClose, 50},
    };
    for (const auto& b : buttons) {
        const UiHandle light = MakePicture(cx.Ui(), UiTypeImage, b.highlightPicture, Scaled(b.x, mode),
                                           Scaled(425, mode), b.highlight, panel, mode);
        Opacity(cx.Ui(), light, 65);
        MakePicture(cx.Ui(), UiTypePushButton, b.buttonPicture, Scaled(b.x, mode), Scaled(425, mode),
                    b.button, panel, mode);
    }
    Show(cx.Ui(), root, false);
}

void GameSettingsScreen::ResetSliders(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    SetSliderPosition(cx.Ui(), w.settingsSliders[0], kDefaultGamma);
    SetSliderPosition(cx.Ui(), w.settingsSliders[1], kDefaultMusic);
    SetSliderPosition(cx.Ui(), w.settingsSliders[2], kDefaultSound);
}

void GameSettingsScreen::Apply(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    cx.SetGammaAndVolumes(SliderPosition(cx.Ui(), w.settingsSliders[0]),
                          SliderPosition(cx.Ui(), w.settingsSliders[1]),
                          SliderPosition(cx.Ui(), w.settingsSliders[2]));
}

void GameSettingsScreen::SetValues(InGameScreenContext& cx, int gamma, int music, int sound) {
    GameScreenHandles& w = cx.Windows();
    SetSliderPosition(cx.Ui(), w.settingsSliders[0], gamma);
    SetSliderPosition(cx.Ui(), w.settingsSliders[1], music);
    SetSliderPosition(cx.Ui(), w.settingsSliders[2], sound);
    cx.SetGammaAndVolumes(gamma, music, sound);
    // The volume is read back only after the new values were sent, so the interface sounds get the
    // new volume in the float form SetSoundVolume takes.
    const float volume = cx.SoundVolume();
    for (int id = kFirstInGameSound; id <= kLastInGameSound; ++id) cx.Ui().SetSoundVolume(id, volume);
}

void GameSettingsScreen::SetHighlight(InGameScreenContext& cx, int id, int on) {
    // Ids outside the three buttons are ignored; without this test, id + 3 could name an unrelated
    // control.
    if (id >= kDefaults && id <= kClose) Show(cx.Ui(), Find(cx, id + 3), on != 0);
}

void GameSettingsScreen::Open(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.settingsOpen = 1;
    // The menu is only hidden, since Close shows it again and returns the focus to it.
    Show(cx.Ui(), w.systemMenuRoot, false);
    Show(cx.Ui(), w.settingsRoot, true);
    cx.FocusGameSettings();
}

// Applies nothing: slider positions that were not applied stay on the sliders as they are.
void GameSettingsScreen::Close(InGameScreenContext& cx) {
    GameScreenHandles& w = cx.Windows();
    w.settingsOpen = 0;
    Show(cx.Ui(), w.settingsRoot, false);
    Show(cx.Ui(), w.systemMenuRoot, true);
    cx.FocusSystemMenu();
}

int GameSettingsScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    // The handler has no object of its own, so the context is found from the widget.
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        RouteButtonEvent(
            ui, NotifyEvent(wparam), NotifyControl(wparam), [&cx](int id) { Pressed(cx, id); },
            [&cx](int id, int on) { SetHighlight(cx, id, on); });
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    if (IsRightPress(wparam)) {
        Close(cx);
        return 0;
    }
    const int key = PressedKey(wparam);
    switch (key) {
        case vk::kEscape:
            Close(cx);
            return 1;
        case vk::kNumpad2:
        case vk::kNumpad8:
            PointAt(cx, key == vk::kNumpad2 ? cx.FocusNextRow() : cx.FocusPrevRow());
            return 0;
        case vk::kNumpad4:
        case vk::kNumpad6: {
            const int current = cx.FocusControl();
            // On a slider, left and right change the value by one instead of the column: 40
            // becomes 39 or 41.
            if (IsSlider(current)) {
                const UiHandle slider = Find(cx, current);
                SetSliderPosition(ui, slider, SliderPosition(ui, slider) + (key == vk::kNumpad4 ? -1 : 1));
                // Comes after the move, so that the pointer lands on the thumb's new place.
                cx.PointAtSliderThumb(slider);
                return 1;
            }
            const int id = key == vk::kNumpad4 ? cx.FocusPrevColumn() : cx.FocusNextColumn();
            PointAt(cx, id);
            return id ? 1 : 0;
        }
        case vk::kNumpad5:
            // The focus steps keep the pointer on the focused control, so a press there activates
            // it.
            cx.PressAtPointer();
            return 1;
        default:
            return 0;
    }
}
