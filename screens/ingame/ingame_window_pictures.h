// The pictures of the character state, notes, game settings, quiz and result
// board windows: one name row each (image name and size per display mode).
#pragma once

#include "ui/ui_resources.h"

enum InGameWindowPicture {
    // Character state.
    kPicBaseBackground,
    kPicWeaponBackground,
    kPicBaseFrame,
    kPicWeaponFrame,
    kPicBaseTabSelected,
    kPicBaseTab,
    kPicWeaponTabSelected,
    kPicWeaponTab,
    // Notes.
    kPicNotesBackground,
    kPicNotesFrame,
    kPicNotesList,
    kPicNotesText,
    kPicNotesThumb,
    // Game settings.
    kPicSettingsBackground,
    kPicSettingsTitle,
    kPicSettingsPage,
    kPicSettingsDefaults,
    kPicSettingsDefaultsHighlight,
    kPicSettingsApply,
    kPicSettingsApplyHighlight,
    kPicSettingsClose,
    kPicSettingsThumb,
    // Quiz dialog.
    kPicGameQuizBackground,
    kPicGameQuizQuit,
    kPicGameQuizSave,
    kPicGameQuizNo,
    kPicGameQuizYes,
    kPicGameQuizHighlight,
    // Result board.
    kPicTeamBoard,
    kPicTeamList,
    kPicTeamFirst,
    kPicTeamSecond,
    kPicTeamSmallHighlight,
    kPicTeamRepeat,
    kPicTeamRepeatHighlight,
    kPicTeamLeave,
    kPicTeamLeaveHighlight,
    kPicInGameWindowCount
};

struct InGameWindowPictureRow {
    NameRow row;
    int cells;      // cells stacked in the picture: 4 for anything shown as a button
    bool frontEnd;  // the front end's pictures hold the same image
};

const InGameWindowPictureRow& InGameWindowPictureEntry(int picture);
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& InGameWindowPick(int picture, int mode);
