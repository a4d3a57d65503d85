// The head-up display: creation, the panel operations, the status icon
// animation, the party panel slides, the menu buttons and the held icon.
#include "screens/ingame/hud.h"

#include <cstdio>

#include "screens/ingame/character_state_screen.h"
#include "screens/ingame/focus_sets.h"
#include "screens/ingame/game_screen_handles.h"
#include "screens/ingame/hud_pictures.h"
#include "screens/ingame/ingame_screen_context.h"
#include "screens/ingame/inventory_screen.h"
#include "screens/ingame/notes_screen.h"
#include "screens/ingame/system_menu.h"
#include "ui/drag_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_resources.h"

namespace {

// Nearly every function here reaches its state through this record: the widget handles, the open
// flags, the display mode and the slide counters. It comes from the context, so nothing is kept in
// globals.
GameScreenHandles& H(InGameScreenContext& cx) {
    return cx.Windows();
}

bool ValidPanel(int panel) {
    return panel >= 0 && panel < Hud::kPanels;
}
bool ValidParty(int panel) {
    return panel >= 1 && panel <= 3;
}
// The first control id of panel k's pattern.
int Base(int panel) {
    // Each panel owns eight ids: +0 to +2 the bars, +3 the name, +4 the level, +5 the bar group
    // (party panels), +6 the portrait frame, +7 the portrait. Panel 0 has 10026 to 10033 and panel
    // 3 has 10050 to 10057, which ends just below kMenuBag, so a fifth panel would run into the
    // menu buttons.
    return 10026 + 8 * panel;
}

int Mode(InGameScreenContext& cx) {
    return H(cx).displayMode;
}
double Scale(InGameScreenContext& cx) {
    const int m = Mode(cx);
    // Mode 0, or any value outside 1..3, reads entry 1, so the table is not indexed by a bad mode.
    return DisplayScale[m >= 1 && m <= 3 ? m : 1];
}

UiHandle Picture(InGameScreenContext& cx, int type, int picture, int x, int y, int id, UiHandle parent) {
    return GsPicture(cx.Ui(), type, HudPick(picture, Mode(cx)), x, y, id, parent, Mode(cx));
}

void Show(UiManager& ui, UiHandle w, bool on) {
    GsShow(ui, w, on);
}
void Opacity(UiManager& ui, UiHandle w, int percent) {
    if (w) ui.SendMessage(w, UiMsgSetOpacity, static_cast<UiParam>(percent), 0);
}
// The widget writes its answer through the pointer passed in wparam. The result is 0 for a null
// handle, and stays 0 when nothing is written.
uint32_t ImageOf(UiManager& ui, UiHandle w) {
    uint32_t image = 0;
    if (w) ui.SendMessage(w, UiMsgGetImage, reinterpret_cast<UiParam>(&image), 0);
    return image;
}
UiPoint PositionOf(UiManager& ui, UiHandle w) {
    UiPoint p{};
    ui.SendMessage(w, UiMsgGetPosition, reinterpret_cast<UiParam>(&p), 0);
    return p;
}
// The move is relative to where the widget is now, so a slide returns to its start only if the
// same amounts are taken back later.
void MoveBy(UiManager& ui, UiHandle w, int dx, int dy) {
    UiPoint p = PositionOf(ui, w);
    p.x += dx;
    p.y += dy;
    ui.SendMessage(w, UiMsgSetPosition, reinterpret_cast<UiParam>(&p), 0);
}

// A 100 x 20 text item created at (0, 0) and then moved to its scaled place.
void AddPanelText(InGameScreenContext& cx, UiHandle parent, int id, int x, int y) {
    cx.Ui().AddTextItem(parent, id, 100, 20, 0, 0, 0);
    // Only the place is scaled; the item stays 100 x 20 in every mode.
    cx.Ui().MoveItem(parent, id, GsScale(x, cx.Windows().displayMode), GsScale(y, cx.Windows().displayMode));
}

// Where panel k keeps its name and level texts.
UiHandle NameHolder(InGameScreenContext& cx, int panel) {
    return Hud::Panel(cx, panel);
}
// The player's level text was added to the frame picture 10005 inside the panel, not to the panel
// itself. This must name the same parent as the AddPanelText calls in Create and CreatePartyPanel,
// or the text is looked for in the wrong widget.
UiHandle LevelHolder(InGameScreenContext& cx, int panel) {
    return panel == 0 ? cx.Ui().FindChild(H(cx).playerPanel, 10005) : Hud::Panel(cx, panel);
}

// Bar i (0 health, 1 mana, 2 energy) of a panel.
UiHandle Bar(InGameScreenContext& cx, int panel, int i) {
    if (!ValidPanel(panel)) return 0;
    const int c = Base(panel);
    // The player's bars are direct children of the panel; a party panel's bars sit one level
    // deeper, in the group with id c + 5.
    const UiHandle holder = panel == 0 ? H(cx).playerPanel : cx.Ui().FindChild(Hud::Panel(cx, panel), c + 5);
    return cx.Ui().FindChild(holder, c + i);
}

// A bar shrinks by showing a narrower part of its picture from the left edge. The 8 pixel height
// is the same for every mode.
void CropBar(InGameScreenContext& cx, int panel, int i, int width) {
    UiResources::SetImageRect(ImageOf(cx.Ui(), Bar(cx, panel, i)), 0, 0, width, 8);
}

// ---- the per-panel timer callbacks

template <int k>
int AnimateStatusIcon(UiManager& ui, UiHandle widget, int count) {
    // A timer callback gets the widget and the tick count but no panel number, so the number is a
    // template argument and each panel has its own instance.
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    // The counter belongs to the panel, not to the icon. Its five icons share it, and a newly
    // shown icon carries on from the frame the last one reached.
    int32_t& frame = H(cx).statusFrames[k];
    // The frame moves on every fourth tick through 0 to 7, so a full round takes 32 ticks. Testing
    // for 7 or more also brings an out-of-range value back to 0.
    if (count % 4 == 0) frame = frame >= 7 ? 0 : frame + 1;
    Opacity(ui, widget, 50);
    UiResources::SetImageFrame(ImageOf(ui, widget), 0, frame, 0);
    return 1;
}
// The index is the panel number, so the order must follow the template arguments.
constexpr TimerCallback kAnimate[Hud::kPanels] = {AnimateStatusIcon<0>, AnimateStatusIcon<1>,
                                                  AnimateStatusIcon<2>, AnimateStatusIcon<3>};

// Counts up to 1 lift the panel, counts 2 and 3 move it right, count 4 reports the end and later
// counts return 0. In unscaled numbers panel 1 starts at (31, 115), rises 38 twice to y 39, then
// goes right 110 twice to x 251. Panels 2 and 3 end at x 441 and 631, so the three stand in a row
// 190 apart.
template <int k>
int SlidePartyPanelAway(UiManager& ui, UiHandle widget, int count) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (count <= 1)
        MoveBy(ui, widget, 0, -H(cx).partyLifts[k - 1]);
    else if (count <= 3)
        MoveBy(ui, widget, H(cx).partySideSteps[k - 1], 0);
    else if (count == 4)
        H(cx).panelSlideDone = 1;
    else
        return 0;
    return 1;
}
// Retraces the way out in reverse: first left, then down. It uses the lift stored by the slide
// away and does not measure again, so the panel returns to its exact starting place.
template <int k>
int SlidePartyPanelBack(UiManager& ui, UiHandle widget, int count) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (count <= 1)
        MoveBy(ui, widget, -H(cx).partySideSteps[k - 1], 0);
    else if (count <= 3)
        MoveBy(ui, widget, 0, H(cx).partyLifts[k - 1]);
    else if (count == 4)
        H(cx).panelSlideDone = 1;
    else
        return 0;
    return 1;
}
// Both slide tables are indexed from 0 while the template argument counts from 1: entry 0 is party
// panel 1.
constexpr TimerCallback kSlideAway[3] = {SlidePartyPanelAway<1>, SlidePartyPanelAway<2>,
                                         SlidePartyPanelAway<3>};
constexpr TimerCallback kSlideBack[3] = {SlidePartyPanelBack<1>, SlidePartyPanelBack<2>,
                                         SlidePartyPanelBack<3>};

constexpr int kPartyPositions[3][2] = {{31, 115}, {31, 195}, {31, 275}};
// The distance of one sideways tick for party panels 1 to 3, before scaling. Two such ticks are
// made, so the whole move is twice this.
constexpr int kSideSteps[3] = {110, 205, 300};
// The position in this list is the icon number ShowStatusIcon takes, and also the offset of the
// icon's control id within its panel.
constexpr int kStatusPictures[5] = {kPicStatusSlow, kPicStatusBerserk, kPicStatusNumb, kPicStatusBlind,
                                    kPicStatusPoison};

struct SoundName {
    const char* name;
    int id;
};
constexpr SoundName kSounds[11] = {
    {"button_move", 5010},   {"push_button", 5000},      {"change_page", 5001},  {"drink_water", 5002},
    {"equip_clothes", 5003}, {"equip_knifesword", 5004}, {"equip_little", 5005}, {"equip_myst", 5006},
    {"equip_othersW", 5007}, {"equip_shoes", 5008},      {"take_item", 5009},
};

// The bag as its HUD button opens it: with the equipment window on the set
// shown last, where the pad starts.
void OpenBag(InGameScreenContext& cx) {
    GameScreenHandles& h = H(cx);
    InventoryScreen::Open(cx);
    Show(cx.Ui(), h.bagEquipButtons, false);
    // The set page is filled in after the bag is open and before the focus moves to the equipment
    // window. The flag set at the end is what GetWindowImages reports as the equipment window
    // being open.
    InventoryScreen::ShowSetPage(cx, h.equipmentSetShown);
    FocusEquipWindow(cx);
    h.equipWindowOpen = 1;
}

// A window a HUD menu button toggles: its open flag and root in the handles
// record, and how it opens and closes (closing gives the pad back to its
// button). Of the exclusive ones at most one is open.
struct HudWindow {
    int button;
    // Pointers to members let one constant table serve any context: the flag and the root are
    // looked up in the handles record at the time of the press.
    uint8_t GameScreenHandles::*open;
    UiHandle GameScreenHandles::*root;
    void (*openWindow)(InGameScreenContext&);
    void (*closeWindow)(InGameScreenContext&);
    bool exclusive;
};
// The bag is the one window not marked exclusive: opening it closes none of the others, and
// opening one of them leaves the bag as it is.
constexpr HudWindow kHudWindows[4] = {
    {Hud::kMenuBag, &GameScreenHandles::bagOpen, &GameScreenHandles::bagWindow, OpenBag,
     InventoryScreen::Close, false},
    {Hud::kMenuState, &GameScreenHandles::stateOpen, &GameScreenHandles::stateRoot,
     CharacterStateScreen::Open, CharacterStateScreen::Close, true},
    {Hud::kMenuNotes, &GameScreenHandles::notesOpen, &GameScreenHandles::notesRoot, NotesScreen::Open,
     NotesScreen::Close, true},
    {Hud::kMenuSystem, &GameScreenHandles::systemMenuOpen, &GameScreenHandles::systemMenuRoot,
     SystemMenuScreen::Open, SystemMenuScreen::Close, true},
};

// Serves the bag too, despite the name. The flag alone decides between opening and closing, and it
// is not set here, so a second press closes the window only if its open function has set the flag.
void ToggleExclusiveWindow(InGameScreenContext& cx, const HudWindow& window) {
    GameScreenHandles& h = H(cx);
    if (h.*window.open) {
        window.closeWindow(cx);
        return;
    }
    if (window.exclusive) {
        for (const HudWindow& other : kHudWindows) {
            // The other exclusive windows are hidden directly, without their close functions,
            // which would hand the pad back to their own buttons just before the new window opens.
            if (&other == &window || !other.exclusive) continue;
            h.*other.open = 0;
            Show(cx.Ui(), h.*other.root, false);
        }
    }
    window.openWindow(cx);
}

// An id that is not in the table does nothing, so the handler can pass on whatever control was
// pressed.
void PressMenuButton(InGameScreenContext& cx, int id) {
    for (const HudWindow& window : kHudWindows)
        if (window.button == id) ToggleExclusiveWindow(cx, window);
}

}  // namespace

UiHandle Hud::Panel(InGameScreenContext& cx, int panel) {
    if (panel == 0) return H(cx).playerPanel;
    return ValidParty(panel) ? H(cx).partyPanels[panel - 1] : 0;
}

int Hud::BarLength(int panel, int displayMode) {
    if (!ValidPanel(panel)) return 0;
    // The health picture's width stands for all three bars, so the mana and energy pictures must
    // be equally wide for a full bar to fit them.
    return HudPick(panel == 0 ? kPicPlayerHealth : kPicPartyHealth, displayMode).width;
}

void Hud::AddPlayerEntry(InGameScreenContext& cx, const char* text, int32_t value) {
    cx.PlayerEntries().push_back({text != nullptr ? text : "", value});
}

// Returns straight after the erase, as the iterator is no longer valid. If several entries share a
// value, the later ones stay.
void Hud::RemovePlayerEntry(InGameScreenContext& cx, int32_t value) {
    auto& list = cx.PlayerEntries();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->value != value) continue;
        list.erase(it);
        return;
    }
}

const std::vector<Hud::PlayerEntry>& Hud::PlayerEntries(InGameScreenContext& cx) {
    return cx.PlayerEntries();
}

void Hud::Create(InGameScreenContext& cx, int displayMode) {
    cx.PlayerEntries().clear();
    GameScreenHandles& h = H(cx);
    // Set before any picture is made, because Picture, Scale and Mode all read it back from the
    // record. A mode outside 1..3 becomes 1.
    h.displayMode = displayMode >= 1 && displayMode <= 3 ? displayMode : 1;
    // Scaled once here; the slide callbacks use the stored steps on every tick.
    for (int k = 0; k < 3; ++k) h.partySideSteps[k] = GsScale(kSideSteps[k], cx.Windows().displayMode);

    // The root carries the handler that receives the menu buttons' notifications and the previewed
    // keys. The panels and buttons below are its children.
    h.hudRoot = cx.Ui().CreateWidget(UiTypeImage, nullptr, 0, 0, 1024, 768, 0, 0, 0, Hud::Handler, nullptr);

    h.playerPanel = Picture(cx, UiTypeImage, kPicPlayerPanelBg, 20, 20, 0, h.hudRoot);
    Opacity(cx.Ui(), h.playerPanel, 50);
    const UiHandle frame = Picture(cx, UiTypeImage, kPicPlayerFrame, 0, 0, 10005, h.playerPanel);
    Picture(cx, UiTypeImage, kPicPlayerHealth, 98, 56, 10026, h.playerPanel);
    Picture(cx, UiTypeImage, kPicPlayerMana, 98, 68, 10027, h.playerPanel);
    Picture(cx, UiTypeImage, kPicPlayerEnergy, 98, 80, 10028, h.playerPanel);
    Picture(cx, UiTypeImage, kPicPortraitFrame, 19, 19, 10032, h.playerPanel);
    // Seat marks have the ids 10070 + 4 * panel onward in the order red, green, blue, yellow.
    // Panel 0 thus has 10070 to 10073, right after the last menu label, 10069.
    Picture(cx, UiTypeImage, kPicSeatRed, 19, 19, 10070, h.playerPanel);
    Picture(cx, UiTypeImage, kPicSeatGreen, 19, 19, 10071, h.playerPanel);
    Picture(cx, UiTypeImage, kPicSeatBlue, 19, 19, 10072, h.playerPanel);
    Picture(cx, UiTypeImage, kPicSeatYellow, 19, 19, 10073, h.playerPanel);
    AddPanelText(cx, h.playerPanel, 10029, 92, 19);
    AddPanelText(cx, frame, 10030, 35, 75);

    static const int kButtons[4] = {kPicBagButton, kPicStateButton, kPicNotesButton, kPicSystemButton};
    static const int kLabels[4] = {kPicLabelBag, kPicLabelState, kPicLabelNotes, kPicLabelSystem};
    static const int kButtonX[4] = {750, 815, 880, 945};
    // The button ids, the three arrays and the slots of menuButtons all run in the same order:
    // bag, state, notes, system. The handler turns an id back into a slot by subtracting kMenuBag,
    // so the four ids must stay consecutive.
    for (int i = 0; i < 4; ++i) {
        const UiHandle button =
            Picture(cx, UiTypePushButton, kButtons[i], kButtonX[i], 700, kMenuBag + i, h.hudRoot);
        h.menuButtons[i] = button;
        // Above the button: 40 pixels of 1024 in every mode.
        const int above = -static_cast<int>(40 * Scale(cx));
        const NameRowEntry& backing = HudPick(kPicLabelBacking, Mode(cx));
        // The backing and the label are children of the button, so a negative y puts them above
        // it. Their ids, 10062 + i and 10066 + i, are how the handler finds them again.
        const UiHandle b =
            cx.Ui().CreateWidget(UiTypeImage, backing.name, 0, above, backing.width, backing.height, 0,
                                 10062 + i, button, nullptr, &GameScreenStyle);
        const NameRowEntry& label = HudPick(kLabels[i], Mode(cx));
        const UiHandle l = cx.Ui().CreateWidget(UiTypeImage, label.name, 0, above, label.width, label.height,
                                                0, 10066 + i, button, nullptr, &GameScreenStyle);
        // Both start hidden and appear while the pointer is over the button.
        Show(cx.Ui(), b, false);
        Opacity(cx.Ui(), b, 30);
        Show(cx.Ui(), l, false);
    }

    // The exchange window is created here once the shop screen exists.

    for (const SoundName& s : kSounds) cx.Ui().LoadSound(s.name, s.id);
    FocusHudMenu(cx, 1);
}

// Create must have run first, since the panel is made as a child of the HUD root and placed by the
// shared display mode.
void Hud::CreatePartyPanel(InGameScreenContext& cx, int panel, int displayMode) {
    if (!ValidParty(panel)) return;
    GameScreenHandles& h = H(cx);
    // Unlike in Create, a bad mode here keeps the current one. A good one changes the mode for the
    // whole HUD.
    h.displayMode = displayMode >= 1 && displayMode <= 3 ? displayMode : h.displayMode;
    const int c = Base(panel);
    const int k = panel;
    const UiHandle p = Picture(cx, UiTypeImage, kPicPartyPanelBg, kPartyPositions[k - 1][0],
                               kPartyPositions[k - 1][1], 0, h.hudRoot);
    h.partyPanels[k - 1] = p;
    Opacity(cx.Ui(), p, 50);
    Picture(cx, UiTypeImage, kPicPortraitFrame, 8, 8, c + 6, p);
    Picture(cx, UiTypeImage, kPicSeatRed, 8, 8, 10070 + 4 * k, p);
    Picture(cx, UiTypeImage, kPicSeatGreen, 8, 8, 10071 + 4 * k, p);
    Picture(cx, UiTypeImage, kPicSeatBlue, 8, 8, 10072 + 4 * k, p);
    Picture(cx, UiTypeImage, kPicSeatYellow, 8, 8, 10073 + 4 * k, p);
    // The bars lie in a group of their own, 8 pixels apart, which is the height they are cropped
    // to. Bar searches this group, so moving them to the panel would break the lookup.
    const UiHandle group = Picture(cx, UiTypeImage, kPicPartyBarGroup, 64, 42, c + 5, p);
    Picture(cx, UiTypeImage, kPicPartyHealth, 0, 0, c, group);
    Picture(cx, UiTypeImage, kPicPartyMana, 0, 8, c + 1, group);
    Picture(cx, UiTypeImage, kPicPartyEnergy, 0, 16, c + 2, group);
    AddPanelText(cx, p, c + 3, 72, 16);
    AddPanelText(cx, p, c + 4, 108, 44);
}

void Hud::CreatePortrait(InGameScreenContext& cx, int panel, const char* imageName, int width, int height) {
    const UiHandle p = Panel(cx, panel);
    if (!p) return;
    // A second fill must not leave a second set of controls with the same ids.
    ClearPanelIcons(cx, panel);
    // The portrait sits 3 pixels inside its frame: 22 against 19 on the player's panel, 11 against
    // 8 on a party panel. The status icons use the frame's own corner.
    const int at = panel == 0 ? 22 : 11;
    const int iconAt = panel == 0 ? 19 : 8;
    const UiHandle portrait = cx.Ui().CreateWidget(
        UiTypeImage, imageName, GsScale(at, cx.Windows().displayMode), GsScale(at, cx.Windows().displayMode),
        width, height, 0, Base(panel) + 7, p, nullptr, &GameScreenStyle);
    const float s = static_cast<float>(Scale(cx));
    // The width and height given by the caller are used unscaled for the widget; it is the image
    // that is scaled, once the widget exists to ask for it.
    UiResources::SetImageScale(ImageOf(cx.Ui(), portrait), s, s);
    for (int i = 0; i < 5; ++i) {
        const UiHandle icon =
            Picture(cx, UiTypeImage, kStatusPictures[i], iconAt, iconAt, 10006 + 5 * panel + i, p);
        // Icon ids run from 10006 + 5 * panel, so the four panels fill 10006 to 10025, right up to
        // the first bar id. The opacity of 30 lasts until the animation sets 50.
        Opacity(cx.Ui(), icon, 30);
        Show(cx.Ui(), icon, false);
    }
}

void Hud::FillPanel(InGameScreenContext& cx, int panel, const char* portrait, int width, int height,
                    const char* name, int level, float health, float mana, float energy) {
    if (!ValidPanel(panel)) return;
    // This comes first because it removes the old portrait and icons. The name and level are
    // written again by UpdatePanel, which does no harm because each setter clears its item
    // beforehand.
    CreatePortrait(cx, panel, portrait, width, height);
    SetPanelName(cx, panel, name);
    char text[32];
    std::snprintf(text, sizeof text, "Lv.%d", level);
    SetPanelLevel(cx, panel, text);
    UpdatePanel(cx, panel, name, level, health, mana, energy);
}

void Hud::UpdatePanel(InGameScreenContext& cx, int panel, const char* name, int level, float health,
                      float mana, float energy) {
    if (!ValidPanel(panel)) return;
    SetPanelName(cx, panel, name);
    char text[32];
    std::snprintf(text, sizeof text, "Lv.%d", level);
    SetPanelLevel(cx, panel, text);
    // One length serves the three bars. With a length of 120, a fraction of 0.5 gives 60, 1.4
    // gives 120 and 0.005 gives 0, as the result is cut down to a whole pixel.
    const int length = BarLength(panel, Mode(cx));
    // A value above its maximum (or below 0) would stretch a bar past its
    // picture; the bar shows full (or nothing) instead.
    auto width = [length](float f) {
        // Written as a negated test so that a NaN, for example from 0 / 0, also gives an empty
        // bar.
        if (!(f > 0.0f)) return 0;
        return static_cast<int>(static_cast<float>(length) * (f < 1.0f ? f : 1.0f));
    };
    SetHealthBar(cx, width(health), panel);
    SetManaBar(cx, width(mana), panel);
    SetEnergyBar(cx, width(energy), panel);
}

// The width is not limited here or in the two setters below; a direct caller must keep it between
// 0 and BarLength.
void Hud::SetHealthBar(InGameScreenContext& cx, int width, int panel) {
    CropBar(cx, panel, 0, width);
}
void Hud::SetManaBar(InGameScreenContext& cx, int width, int panel) {
    CropBar(cx, panel, 1, width);
}
void Hud::SetEnergyBar(InGameScreenContext& cx, int width, int panel) {
    CropBar(cx, panel, 2, width);
}

void Hud::SetPanelName(InGameScreenContext& cx, int panel, const char* text) {
    if (!ValidPanel(panel)) return;
    const UiHandle holder = NameHolder(cx, panel);
    const int id = Base(panel) + 3;
    // SetItemText adds to what the item already holds, as the stacked copies of the level text
    // rely on, so the old name has to be cleared first. A null name leaves the item showing
    // nothing.
    cx.Ui().ClearItem(holder, id);
    cx.Ui().SetItemText(holder, id, text ? text : "", 0, cx.Ui().GetFontHeight());
}

void Hud::SetPanelLevel(InGameScreenContext& cx, int panel, const char* text) {
    if (!ValidPanel(panel)) return;
    const UiHandle holder = LevelHolder(cx, panel);
    const int id = Base(panel) + 4;
    if (!text) text = "";
    cx.Ui().ClearItem(holder, id);
    const int h = cx.Ui().GetFontHeight();
    // Party panels get a single copy in whatever text colour is current.
    if (panel != 0) {
        cx.Ui().SetItemText(holder, id, text, 0, h);
        return;
    }
    // Four black copies around the white one read on any ground.
    cx.Ui().SetTextColor(0);
    // The white text goes at (1, h + 1), and the black copies are one pixel to its left, right and
    // on either side vertically.
    cx.Ui().SetItemText(holder, id, text, 0, h + 1);
    cx.Ui().SetItemText(holder, id, text, 2, h + 1);
    cx.Ui().SetItemText(holder, id, text, 1, h);
    cx.Ui().SetItemText(holder, id, text, 1, h + 2);
    // White is drawn last so that it lies over the black copies, and it stays the current text
    // colour afterwards.
    cx.Ui().SetTextColor(0xFFFFFF);
    cx.Ui().SetItemText(holder, id, text, 1, h + 1);
}

void Hud::ShowStatusIcon(InGameScreenContext& cx, int panel, int icon) {
    const UiHandle p = Panel(cx, panel);
    if (!p) return;
    for (int i = 0; i < 5; ++i) {
        const UiHandle w = cx.Ui().FindChild(p, 10006 + 5 * panel + i);
        // Icons exist only after CreatePortrait and until ClearPanelIcons, so a panel without them
        // is passed over.
        if (!w) continue;
        const bool on = i == icon;
        // Hidden icons lose their timer as well. Two running timers on one panel would both
        // advance its shared frame counter and speed up the animation.
        cx.Ui().SendMessage(w, UiMsgSetTimer, on ? reinterpret_cast<UiParam>(kAnimate[panel]) : 0, 0);
        Show(cx.Ui(), w, on);
    }
}

void Hud::ShowPanelMark(InGameScreenContext& cx, int panel, int mark) {
    const UiHandle p = Panel(cx, panel);
    if (!p) return;
    // Plain, blue, red, green, yellow.
    const int ids[5] = {8 * panel + 10032, 4 * panel + 10072, 4 * panel + 10070, 4 * panel + 10071,
                        4 * panel + 10073};
    // The marks are stacked in the same place, so showing one means hiding the other four. For
    // panel 2 the ids are 10048, 10080, 10078, 10079 and 10081; mark 2 shows 10078, the red one.
    for (int m = 0; m < 5; ++m) Show(cx.Ui(), cx.Ui().FindChild(p, ids[m]), m == mark);
}

void Hud::ShowPartyPanel(InGameScreenContext& cx, int panel, int show) {
    if (ValidParty(panel)) Show(cx.Ui(), Panel(cx, panel), show != 0);
}

void Hud::ClearPanelIcons(InGameScreenContext& cx, int panel) {
    const UiHandle p = Panel(cx, panel);
    if (!p) return;
    // Removes the portrait and the five icons but keeps the frame, the bars and the texts. On a
    // panel's first fill there is nothing to find yet.
    cx.Ui().DestroyWidget(cx.Ui().FindChild(p, Base(panel) + 7));
    for (int i = 0; i < 5; ++i) cx.Ui().DestroyWidget(cx.Ui().FindChild(p, 10006 + 5 * panel + i));
}

void Hud::ClearPanel(InGameScreenContext& cx, int panel) {
    // The player's panel is refused here. For a party panel the bars keep their last crop and the
    // panel keeps its visibility; ShowPartyPanel handles the latter.
    if (!ValidParty(panel)) return;
    ClearPanelIcons(cx, panel);
    cx.Ui().ClearItem(NameHolder(cx, panel), Base(panel) + 3);
    cx.Ui().ClearItem(LevelHolder(cx, panel), Base(panel) + 4);
}

int32_t Hud::GetHeldIcon(InGameScreenContext& cx) {
    return H(cx).heldIcon;
}

void Hud::DropHeldIcon(InGameScreenContext& cx) {
    cx.Ui().SetDragSource(0);
    cx.Ui().ClearDropQueue();
    cx.Ui().DragRemoveImage(0);
    cx.Ui().ShowDragLayer(1);
    // Zero means that nothing is held. The toolkit's drag and this value must be cleared together,
    // or GetHeldIcon would still report an icon after the drag has ended.
    H(cx).heldIcon = 0;
}

// Gives the widget under which a focus id is to be found. Ids other than the four menu buttons
// give 0.
UiHandle Hud::FocusParent(InGameScreenContext& cx, int id) {
    return id >= kMenuBag && id <= kMenuSystem ? H(cx).hudRoot : 0;
}

void Hud::GetWindowImages(InGameScreenContext& cx, uint32_t images[3], int32_t* equipmentOpen,
                          int32_t* exchangeOpen) {
    const GameScreenHandles& h = H(cx);
    // Each output may be null and is then left out. A window with no handle reports image 0.
    if (images) {
        images[0] = ImageOf(cx.Ui(), h.bagWindow);
        images[1] = ImageOf(cx.Ui(), h.equipWindow);
        images[2] = ImageOf(cx.Ui(), h.exchangeBackground);
    }
    if (equipmentOpen) *equipmentOpen = h.equipWindowOpen ? 1 : 0;
    if (exchangeOpen) *exchangeOpen = h.exchangeOpen ? 1 : 0;
}

int32_t PartyPanelLift(InGameScreenContext& cx, UiHandle partyPanel) {
    const GameScreenHandles& h = H(cx);
    const UiHandle frame = cx.Ui().FindChild(h.playerPanel, 10032);
    // The frame's position is relative to the player's panel, so the two are added up. Unscaled,
    // panel 3 gives (275 - 20 - 19) / 2 = 118. An odd distance loses a pixel in the halving, which
    // leaves the row one pixel low but does not affect the way back.
    return (PositionOf(cx.Ui(), partyPanel).y - PositionOf(cx.Ui(), h.playerPanel).y -
            PositionOf(cx.Ui(), frame).y) /
           2;
}

void Hud::SlidePartyPanels(InGameScreenContext& cx, int away) {
    GameScreenHandles& h = H(cx);
    for (int k = 0; k < 3; ++k) {
        const UiHandle p = h.partyPanels[k];
        // The test is whether the widget exists, not whether it is visible, so a hidden panel
        // slides along and stays in step with the others.
        if (cx.Ui().LookupWidget(p) == nullptr) continue;
        // Measured on the way out only: once the panel is level with the frame the same sum gives
        // about 0, and it could not come down again. Calls must therefore alternate, away first
        // and then back.
        if (away) h.partyLifts[k] = PartyPanelLift(cx, p);
        h.panelSlideDone = 0;
        cx.Ui().SendMessage(p, UiMsgSetTimer, reinterpret_cast<UiParam>(away ? kSlideAway[k] : kSlideBack[k]),
                            0);
    }
}

int Hud::Handler(UiManager& ui, UiHandle widget, uint32_t message, UiParam wparam, UiParam) {
    InGameScreenContext* const found = InGameContextOf(ui, widget);
    if (found == nullptr) return 0;
    InGameScreenContext& cx = *found;
    if (message == UiMsgNotify) {
        // A notification packs the event into the part above bit 15 and the child's control id
        // into the low 16 bits.
        const uint32_t event = static_cast<uint32_t>(wparam >> 16);
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (event == UiMsgLButtonDown) {
            ui.PlaySound(ingame::kSoundPush, 1);
            PressMenuButton(cx, id);
            return 0;
        }
        if ((event == UiMsgMouseEnter || event == UiMsgMouseLeave) && id >= kMenuBag && id <= kMenuSystem) {
            // The range test above keeps this index within the four buttons; other controls also
            // send enter and leave events.
            const UiHandle button = H(cx).menuButtons[id - kMenuBag];
            const bool on = event == UiMsgMouseEnter;
            Show(ui, ui.FindChild(button, 10062 + id - kMenuBag), on);
            Show(ui, ui.FindChild(button, 10066 + id - kMenuBag), on);
        }
        return 0;
    }
    // From here on the message is a preview of raw input, with the record's address in wparam.
    // Only key presses are handled; anything else returns 0.
    if (message != UiMsgInputPreview) return 0;
    const auto* rec = reinterpret_cast<const UiInputRecord*>(wparam);
    if (rec == nullptr || rec->message != UiMsgKeyDown) return 0;
    switch (static_cast<int>(rec->wparam & 0xFF)) {
        case 101:
            PressAtPointer(ui);
            return 1;
        case 100: {
            // The focus step yields a control id, and FocusParent supplies the widget that holds
            // it, so the pointer can be put on that control. PointAtStep's result becomes the
            // handler's answer.
            const int32_t id = FocusPrevColumn(cx);
            return PointAtStep(ui, FocusParent(cx, id), id);
        }
        case 102: {
            const int32_t id = FocusNextColumn(cx);
            return PointAtStep(ui, FocusParent(cx, id), id);
        }
        default:
            return 0;
    }
}
