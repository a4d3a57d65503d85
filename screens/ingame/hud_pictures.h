// The pictures of the head-up display, the system menu and the item
// description box: one name row each (image name and size per display mode)
// and how many cells the picture holds.
#pragma once

#include "ui/ui_resources.h"

enum HudPicture {
    // Player panel.
    kPicPlayerPanelBg,
    kPicPlayerFrame,
    kPicPlayerHealth,
    kPicPlayerMana,
    kPicPlayerEnergy,
    // Every panel: portrait frame and the four seat marks.
    kPicPortraitFrame,
    kPicSeatRed,
    kPicSeatGreen,
    kPicSeatBlue,
    kPicSeatYellow,
    // Party panels.
    kPicPartyPanelBg,
    kPicPartyBarGroup,
    kPicPartyHealth,
    kPicPartyMana,
    kPicPartyEnergy,
    // Status icons 0..4.
    kPicStatusSlow,
    kPicStatusBerserk,
    kPicStatusNumb,
    kPicStatusBlind,
    kPicStatusPoison,
    // Menu buttons bag, state, notes, system; the label backing and the labels.
    kPicBagButton,
    kPicStateButton,
    kPicNotesButton,
    kPicSystemButton,
    kPicLabelBacking,
    kPicLabelBag,
    kPicLabelState,
    kPicLabelNotes,
    kPicLabelSystem,
    // System menu.
    kPicSystemMenuBg,
    kPicSystemMenuFrame,
    kPicSaveButton,
    kPicSystemHighlight,
    kPicSettingsButton,
    kPicQuitButton,
    kPicHudCount
};

struct HudPictureRow {
    NameRow row;
    int cells;   // cells stacked downwards: 4 for a button (normal, hover, pressed, disabled)
    int frames;  // frames side by side: 8 for an animated status icon
};

const HudPictureRow& HudPictureEntry(int picture);
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& HudPick(int picture, int mode);

// The item description box's picture: one size in every mode.
constexpr const char* kItemDescriptionPicture = "itembg";
constexpr int kItemDescriptionWidth = 160, kItemDescriptionHeight = 310;
