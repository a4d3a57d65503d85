/*
 * Runs a settings window whose three values can live in two places: in settingsValues, and in the
 * slider widgets once these exist. CreateRoot makes just the hidden root and stores the presets;
 * the first Show has BuildControls add the panel, sliders and buttons and copy the stored values
 * into them. Handler sends button notices to Clicked or SetHighlight and turns keys into slider
 * steps, pointer moves or a return to the main menu. Moving a slider changes only the widget;
 * Apply and SetSliders pass values on through SetGammaAndVolumes.
 */
#include "screens/frontend/menu_settings_screen.h"

#include "screens/frontend/front_end_layout.h"
#include "screens/frontend/main_menu.h"
#include "screens/frontend/options_pictures.h"
#include "ui/slider.h"

using namespace frontend;

namespace {

// Null between CreateRoot and BuildControls; BuildControls uses that to tell whether the controls
// exist.
UiHandle Panel(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Words().settingsPanel;
}
UiHandle Root(FrontEndScreenContext* fe) {
    if (fe == nullptr) return {};  // no front end: no control
    return fe->Words().settingsRoot;
}
// The title, sliders and the preset and apply buttons with their highlights
// lie in the panel; the back button and its plates in the root.
UiHandle ParentOf(FrontEndScreenContext* fe, int id) {
    // Depends on the enum's numbering: 50001 to 50008 are in the panel, 50009 (kRule) and up in
    // the root. A new control needs a number on the right side of that border, or Find will search
    // the wrong parent.
    return id >= MenuSettingsScreen::kTitle && id <= MenuSettingsScreen::kApplyHighlight ? Panel(fe)
                                                                                         : Root(fe);
}
UiHandle Find(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return 0;
    return fe->Ui().FindChild(ParentOf(fe, id), id);
}
bool IsSlider(int id) {
    return id >= MenuSettingsScreen::kGamma && id <= MenuSettingsScreen::kSound;
}

// The size comes from the table entry for this mode, already fitting it, so callers scale only x
// and y.
UiHandle Picture(UiManager& ui, int type, const char* name, int x, int y, int id, UiHandle parent, int mode) {
    const NameRowEntry& e = OptionsPicture(name, mode);
    return ui.CreateWidget(type, e.name, x, y, e.width, e.height, 0, id, parent, nullptr, &kFrontEndStyle);
}

int SliderPosition(UiManager& ui, UiHandle slider) {
    int32_t pos = 0;
    // The slider writes its position through the pointer passed as the first parameter. Without a
    // slider the result stays 0.
    if (slider) ui.SendMessage(slider, UiMsgGetSliderPos, reinterpret_cast<UiParam>(&pos), 0);
    return pos;
}
// Slider `k`'s value: its position, or the value it will show once built.
int SliderValue(FrontEndScreenContext* fe, int k) {
    if (fe == nullptr) return 0;
    const FrontEndWords& w = fe->Words();
    // The widget wins once it exists, because a slider moved by the player does not update
    // settingsValues.
    return w.settingsSliders[k] ? SliderPosition(fe->Ui(), w.settingsSliders[k]) : w.settingsValues[k];
}
void SetSliderPosition(UiManager& ui, UiHandle slider, int pos) {
    if (slider) ui.SendMessage(slider, UiMsgSetSliderPos, static_cast<UiParam>(pos), 0);
}
// Index 0 is gamma, 1 music and 2 sound, the same order as the ids from kGamma. Each value is
// stored even when its slider is not built yet, and BuildControls hands it over later.
void SetSliderPositions(FrontEndScreenContext* fe, int gamma, int music, int sound) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndWords& w = fe->Words();
    const int values[3] = {gamma, music, sound};
    for (int k = 0; k < 3; ++k) {
        w.settingsValues[k] = values[k];
        SetSliderPosition(fe->Ui(), w.settingsSliders[k], values[k]);
    }
}

// Keys move the pointer onto the middle of a slider's thumb.
void PointAtSliderThumb(UiManager& ui, UiHandle slider) {
    if (!slider) return;
    UiPoint p{};
    UiSize s{};
    ui.SendMessage(slider, UiMsgGetThumbPosition, reinterpret_cast<UiParam>(&p), 0);
    ui.SendMessage(slider, UiMsgGetThumbSize, reinterpret_cast<UiParam>(&s), 0);
    // Half the thumb's size is added to its corner: a thumb at 300, 200 measuring 20 by 40 puts
    // the pointer at 310, 220.
    ui.MoveCursorTo(UiMsgMouseMove, p.x + s.width / 2, p.y + s.height / 2);
}

void PointAt(FrontEndScreenContext* fe, int id) {
    if (fe == nullptr) return;  // no front end: nothing to do
    // The focus calls give 0 when there is nothing to move to.
    if (id == 0) return;
    if (IsSlider(id))
        PointAtSliderThumb(fe->Ui(), Find(fe, id));
    else
        fe->PointAtControl(ParentOf(fe, id), id);
}

// Applies nothing and resets nothing: sliders moved without apply keep their positions in the
// widgets.
void Back(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    MenuSettingsScreen::Hide(fe);
    MainMenuScreen::Show(fe);
    fe->FocusMainMenu();
}

void Clicked(FrontEndScreenContext* fe, int id) {
    switch (id) {
        case MenuSettingsScreen::kPresets:
            MenuSettingsScreen::ShowStoredValues(fe);
            break;
        case MenuSettingsScreen::kApply:
            MenuSettingsScreen::Apply(fe);
            break;
        case MenuSettingsScreen::kBack:
            Back(fe);
            break;
        default:
            break;
    }
}

// Left and Right on the slider rows step the slider by one.
int SideKey(FrontEndScreenContext* fe, int direction) {
    if (fe == nullptr) return {};  // no front end: the key is not handled
    FrontEndScreenContext& c = *fe;
    const int row = c.FocusRow();
    // Focus rows 1 to 3 are the sliders, one above their array index: row 2 steps
    // settingsSliders[1], the music volume.
    if (row >= 1 && row <= 3) {
        const UiHandle slider = fe->Words().settingsSliders[row - 1];
        SetSliderPosition(fe->Ui(), slider, SliderPosition(fe->Ui(), slider) + direction);
        // The step has moved the thumb, so the pointer follows it.
        PointAtSliderThumb(fe->Ui(), slider);
        return 1;
    }
    // On the other rows the keys move the focus sideways; with no control on that side the key
    // counts as unhandled.
    const int id = direction < 0 ? c.FocusLeft() : c.FocusRight();
    if (id == 0) return 0;
    c.PointAtControl(ParentOf(fe, id), id);
    return 1;
}

}  // namespace

void MenuSettingsScreen::Create(FrontEndScreenContext* fe, int mode) {
    CreateRoot(fe, mode);
    BuildControls(fe, mode);
}

void MenuSettingsScreen::CreateRoot(FrontEndScreenContext* fe, int /*mode*/) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    // The root has the same size in every display mode; the mode matters only once the controls
    // are built.
    const UiHandle root =
        fe->Ui().CreateWidget(UiTypePushButton, nullptr, 0, 0, 1024, 768, 0, 0, 0, Handler, &kFrontEndStyle);
    // Handler gets its front end back from the widget through ContextOf, and returns 0 when there
    // is none.
    fe->Ui().SetContext(root, fe);
    w.settingsRoot = root;
    // The controls of an earlier menu are destroyed ones.
    w.settingsPanel = 0;
    // Has to come before the presets are set: with null handles SetSliderPositions only stores the
    // values and sends nothing to sliders that are gone.
    for (UiHandle& slider : w.settingsSliders) slider = 0;
    SetSliderPositions(fe, kPresetGamma, kPresetMusic, kPresetSound);
    frontend::Show(fe->Ui(), root, false);
}

void MenuSettingsScreen::BuildControls(FrontEndScreenContext* fe, int mode) {
    if (fe == nullptr) return;  // no front end: nothing is built
    FrontEndWords& w = fe->Words();
    const UiHandle root = w.settingsRoot;
    if (root == 0 || w.settingsPanel != 0) return;  // no root, or built already
    // The panel starts kOffScreen above its resting place, and Show slides it down. The offset is
    // taken off after scaling, so it is the same in every mode.
    const UiHandle panel = Picture(fe->Ui(), UiTypeImage, "gsetbg01", Scaled(200, mode),
                                   Scaled(100, mode) - kOffScreen, 0, root, mode);
    // From here on the window counts as built, and a second call returns early.
    w.settingsPanel = panel;
    Opacity(fe->Ui(), panel, 50);
    Picture(fe->Ui(), UiTypePushButton, "gset0100", 0, 0, kTitle, panel, mode);
    Picture(fe->Ui(), UiTypeImage, "gset0400", 0, Scaled(50, mode), 0, panel, mode);

    const NameRowEntry& thumb = OptionsPicture("gset0700", mode);
    SliderShape shape;
    shape.flags = 2;
    shape.thumbWidth = thumb.width;
    shape.thumbHeight = thumb.height;
    shape.thumb = thumb.name;
    shape.style = &kFrontEndStyle;
    // Tops of the gamma, music and sound sliders inside the panel, before scaling.
    const int rows[3] = {108, 203, 302};
    for (int k = 0; k < 3; ++k) {
        // The gamma slider is as high as the thumb, the volume sliders as wide.
        const int height = k == 0 ? thumb.height : thumb.width;
        // The id and the array index go together: k = 2 is both kSound and settingsSliders[2].
        w.settingsSliders[k] =
            fe->Ui().CreateWidget(UiTypeSlider, nullptr, Scaled(275, mode), Scaled(rows[k], mode),
                                  Scaled(345, mode), height, 1, kGamma + k, panel, nullptr, &shape);
    }
    const int buttonY = Scaled(425, mode);
    // Each highlight shares its button's spot and is created before it. Show switches the
    // highlights off after building, and SetHighlight turns them on one by one.
    Opacity(
        fe->Ui(),
        Picture(fe->Ui(), UiTypeImage, "gsety09", Scaled(40, mode), buttonY, kPresetsHighlight, panel, mode),
        50);
    Picture(fe->Ui(), UiTypePushButton, "gset1000", Scaled(40, mode), buttonY, kPresets, panel, mode);
    Opacity(
        fe->Ui(),
        Picture(fe->Ui(), UiTypeImage, "gsety11", Scaled(550, mode), buttonY, kApplyHighlight, panel, mode),
        50);
    Picture(fe->Ui(), UiTypePushButton, "gset1100", Scaled(550, mode), buttonY, kApply, panel, mode);

    // The back button's group starts kOffScreen below its resting place, opposite to the panel,
    // and comes up in Show.
    const int backX = Scaled(56, mode), backY = Scaled(708, mode) + kOffScreen;
    Picture(fe->Ui(), UiTypeImage, "ch3d0900", backX, Scaled(694, mode) + kOffScreen, kRule, root, mode);
    Opacity(fe->Ui(), Picture(fe->Ui(), UiTypeImage, "gsetbg02", backX, backY, kBackBackdrop, root, mode),
            50);
    Opacity(fe->Ui(), Picture(fe->Ui(), UiTypeImage, "gsety09", backX, backY, kBackHighlight, root, mode),
            65);
    Picture(fe->Ui(), UiTypePushButton, "gset0900", backX, backY, kBack, root, mode);

    // The values set while the window waited to be built.
    SetSliderPositions(fe, w.settingsValues[0], w.settingsValues[1], w.settingsValues[2]);
}

void MenuSettingsScreen::Show(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndWords& w = fe->Words();
    FrontEndScreenContext& c = *fe;
    // Must precede the lookups below, which need the controls; on later calls it returns at once.
    BuildControls(fe, w.displayMode);
    w.menuReady = 0;
    w.editGameName = 0;
    w.editGamePassword = 0;
    frontend::Show(fe->Ui(), Root(fe), true);
    for (int id : {kPresetsHighlight, kApplyHighlight, kBackHighlight})
        frontend::Show(fe->Ui(), Find(fe, id), false);
    // Covers the rule, the back button, its backdrop and its highlight, so these four ids have to
    // stay consecutive. They rise from below while the panel drops from above.
    for (int id = kRule; id <= kBackHighlight; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDelayedUp);
    c.Slide(Panel(fe), FrontEndSlide::kDelayedDown);
}

void MenuSettingsScreen::Hide(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: no screen to change
    FrontEndScreenContext& c = *fe;
    fe->Words().menuReady = 0;
    fe->Ui().PlaySound(kSoundInterfaceMove, 1);
    for (int id = kRule; id <= kBackHighlight; ++id) c.Slide(Find(fe, id), FrontEndSlide::kDown);
    c.Slide(Panel(fe), FrontEndSlide::kUp);
    // Hides the root by way of the slide mechanism, so that the panel and the back button can be
    // seen leaving.
    c.Slide(Root(fe), FrontEndSlide::kHideAfterSlide);
}

void MenuSettingsScreen::SetHighlight(FrontEndScreenContext* fe, int id, int on) {
    if (fe == nullptr) return;
    // Ids without a highlight, such as the sliders and the title, give 0 and are ignored.
    const int highlight = id == kPresets ? kPresetsHighlight
                          : id == kApply ? kApplyHighlight
                          : id == kBack  ? kBackHighlight
                                         : 0;
    if (highlight) frontend::Show(fe->Ui(), Find(fe, highlight), on != 0);
}

void MenuSettingsScreen::ShowStoredValues(FrontEndScreenContext* fe) {
    SetSliderPositions(fe, kPresetGamma, kPresetMusic, kPresetSound);
}

void MenuSettingsScreen::Apply(FrontEndScreenContext* fe) {
    if (fe == nullptr) return;  // no front end: nothing to do
    FrontEndScreenContext& c = *fe;
    c.SetGammaAndVolumes(SliderValue(fe, 0), SliderValue(fe, 1), SliderValue(fe, 2));
    // Read after SetGammaAndVolumes, so that the menu sounds get the volume just applied. The loop
    // needs the menu sound ids to be consecutive from kSoundPushButton to kSoundStartGame.
    const float volume = c.SoundVolume();
    for (int id = kSoundPushButton; id <= kSoundStartGame; ++id) fe->Ui().SetSoundVolume(id, volume);
}

void MenuSettingsScreen::SetSliders(FrontEndScreenContext* fe, int gamma, int music, int sound) {
    if (fe == nullptr) return;  // no front end: nothing to do
    // Storing the values and passing them on directly lets this work before the controls are
    // built.
    SetSliderPositions(fe, gamma, music, sound);
    fe->SetGammaAndVolumes(gamma, music, sound);
}

int MenuSettingsScreen::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    FrontEndScreenContext* const fe = ContextOf(ui, widget);
    if (fe == nullptr) return {};  // no front end: the message is not handled
    FrontEndScreenContext& c = *fe;
    if (message == UiMsgNotify) {
        RouteButtonEvent(fe, NotifyEvent(wparam), NotifyControl(wparam), Clicked, SetHighlight);
        return 0;
    }
    if (message != UiMsgInputPreview) return 0;
    switch (PressedKey(wparam)) {
        case vk::kReturn:
            c.ClickAtPointer();
            return 1;
        case vk::kEscape:
            // Show and Hide both zero menuReady, so a second Escape during the change cannot run
            // Back again while it is still 0.
            if (!fe->Words().menuReady) return 0;
            Back(fe);
            return 1;
        case vk::kLeft:
            return SideKey(fe, -1);
        case vk::kRight:
            return SideKey(fe, 1);
        case vk::kUp:
        case vk::kDown:
            // The pointer is moved, yet the key is reported as unhandled, unlike Left and Right,
            // which return 1 when they act.
            PointAt(fe, PressedKey(wparam) == vk::kUp ? c.FocusUp() : c.FocusDown());
            return 0;
        default:
            return 0;
    }
}
