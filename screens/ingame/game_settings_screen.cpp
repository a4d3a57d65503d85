#include "screens/ingame/game_settings_screen.h"

#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/ingame_window_layout.h"
#include "ui/slider.h"

using namespace ingame;

namespace {

bool IsSlider(int id) {
    return id >= GameSettingsScreen::kGamma && id <= GameSettingsScreen::kSound;
}

UiHandle Find(int id) {
    return UiFindChild(InGameW().settingsPanel, id);
}

void PointAt(int id) {
    InGameScreenContext* const context = InGameContext();
    if (!id || context == nullptr) return;
    InGameScreenContext& c = *context;
    if (IsSlider(id))
        c.PointAtSliderThumb(Find(id));
    else
        c.PointAtControl(Find(id));
}

void Pressed(int id) {
    if (id == GameSettingsScreen::kDefaults) GameSettingsScreen::ResetSliders();
    if (id == GameSettingsScreen::kApply) GameSettingsScreen::Apply();
    if (id == GameSettingsScreen::kClose) GameSettingsScreen::Close();
}

}  // namespace

void GameSettingsScreen::Create(int mode) {
    GameScreenHandles& w = InGameW();
    // A root button over the whole screen: clicks beside the window land on it and do nothing.
    const UiHandle root = MakeScreenRoot(UiTypePushButton, Handler);
    w.settingsRoot = root;
    const UiHandle panel =
        MakePicture(UiTypeImage, kPicSettingsBackground, Scaled(200, mode), Scaled(100, mode), 0, root, mode);
    w.settingsPanel = panel;
    Opacity(panel, 50);
    MakePicture(UiTypePushButton, kPicSettingsTitle, 0, 0, kTitle, panel, mode);
    MakePicture(UiTypeImage, kPicSettingsPage, 0, Scaled(50, mode), 0, panel, mode);

    const NameRowEntry& thumb = InGameWindowPick(kPicSettingsThumb, mode);
    SliderShape shape;
    shape.flags = 2;
    shape.thumbWidth = thumb.width;
    shape.thumbHeight = thumb.height;
    shape.thumb = thumb.name;
    shape.style = &kGameScreenStyle;
    const int rows[3] = {108, 203, 302};
    for (int k = 0; k < 3; ++k)
        w.settingsSliders[k] =
            UiCreateWidget(UiTypeSlider, nullptr, Scaled(275, mode), Scaled(rows[k], mode), Scaled(345, mode),
                           Scaled(22, mode), 1, kGamma + k, panel, nullptr, &shape);
    ResetSliders();

    const struct {
        int highlight, highlightPicture, button, buttonPicture, x;
    } buttons[3] = {
        {kDefaultsHighlight, kPicSettingsDefaultsHighlight, kDefaults, kPicSettingsDefaults, 500},
        {kApplyHighlight, kPicSettingsApplyHighlight, kApply, kPicSettingsApply, 400},
        {kCloseHighlight, kPicSettingsApplyHighlight, kClose, kPicSettingsClose, 50},
    };
    for (const auto& b : buttons) {
        const UiHandle light = MakePicture(UiTypeImage, b.highlightPicture, Scaled(b.x, mode),
                                           Scaled(425, mode), b.highlight, panel, mode);
        Opacity(light, 65);
        MakePicture(UiTypePushButton, b.buttonPicture, Scaled(b.x, mode), Scaled(425, mode), b.button, panel,
                    mode);
    }
    Show(root, false);
}

void GameSettingsScreen::ResetSliders() {
    GameScreenHandles& w = InGameW();
    SetSliderPosition(w.settingsSliders[0], kDefaultGamma);
    SetSliderPosition(w.settingsSliders[1], kDefaultMusic);
    SetSliderPosition(w.settingsSliders[2], kDefaultSound);
}

void GameSettingsScreen::Apply() {
    GameScreenHandles& w = InGameW();
    if (InGameScreenContext* c = InGameContext())
        c->SetGammaAndVolumes(SliderPosition(w.settingsSliders[0]), SliderPosition(w.settingsSliders[1]),
                              SliderPosition(w.settingsSliders[2]));
}

void GameSettingsScreen::SetValues(int gamma, int music, int sound) {
    GameScreenHandles& w = InGameW();
    SetSliderPosition(w.settingsSliders[0], gamma);
    SetSliderPosition(w.settingsSliders[1], music);
    SetSliderPosition(w.settingsSliders[2], sound);
    InGameScreenContext* const c = InGameContext();
    if (c != nullptr) c->SetGammaAndVolumes(gamma, music, sound);
    const float volume = c != nullptr ? c->SoundVolume() : 1.0f;
    for (int id = kFirstInGameSound; id <= kLastInGameSound; ++id) UiSetSoundVolume(id, volume);
}

void GameSettingsScreen::SetHighlight(int id, int on) {
    if (id >= kDefaults && id <= kClose) Show(Find(id + 3), on != 0);
}

void GameSettingsScreen::Open() {
    GameScreenHandles& w = InGameW();
    w.settingsOpen = 1;
    Show(w.systemMenuRoot, false);
    Show(w.settingsRoot, true);
    if (InGameScreenContext* c = InGameContext()) c->FocusGameSettings();
}

void GameSettingsScreen::Close() {
    GameScreenHandles& w = InGameW();
    w.settingsOpen = 0;
    Show(w.settingsRoot, false);
    Show(w.systemMenuRoot, true);
    if (InGameScreenContext* c = InGameContext()) c->FocusSystemMenu();
}

int GameSettingsScreen::Handler(UiHandle, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const context = InGameContext();
    if (context == nullptr) return 0;
    InGameScreenContext& c = *context;
    if (message == UiMsgNotify) {
        RouteButtonEvent(NotifyEvent(wparam), NotifyControl(wparam), Pressed, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    if (IsRightPress(wparam)) {
        Close();
        return 0;
    }
    const int key = PressedKey(wparam);
    switch (key) {
        case vk::kEscape:
            Close();
            return 1;
        case vk::kNumpad2:
        case vk::kNumpad8:
            PointAt(key == vk::kNumpad2 ? c.FocusNextRow() : c.FocusPrevRow());
            return 0;
        case vk::kNumpad4:
        case vk::kNumpad6: {
            const int current = c.FocusControl();
            if (IsSlider(current)) {
                const UiHandle slider = Find(current);
                SetSliderPosition(slider, SliderPosition(slider) + (key == vk::kNumpad4 ? -1 : 1));
                c.PointAtSliderThumb(slider);
                return 1;
            }
            const int id = key == vk::kNumpad4 ? c.FocusPrevColumn() : c.FocusNextColumn();
            PointAt(id);
            return id ? 1 : 0;
        }
        case vk::kNumpad5:
            c.PressAtPointer();
            return 1;
        default:
            return 0;
    }
}
