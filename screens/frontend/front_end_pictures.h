// The pictures of the main menu, chapter, load game, character creation and
// quiz screens: one name row each (image name and size per display mode),
// and the portrait names of the saved characters.
#pragma once

#include <cstddef>

#include "ui/ui_resources.h"

enum FrontEndPicture {
    kPicLogo02,
    kPicLogo01,
    kPicLogo03,
    kPicMainPlate,
    kPicMainHighlight,
    kPicMain0100,
    kPicMain0500,
    kPicMain0600,
    kPicMain0300,
    kPicMain0400,
    kPicChapterPanel,
    kPicChapterImage,
    kPicLine,
    kPicChapterPlate,
    kPicBackHighlight,
    kPicBackToLoad,
    kPicLoadBackground,
    kPicLoadPanel,
    kPicSlotFrame,
    kPicSlotButton,
    kPicLoadInfo,
    kPicScrollFrame,
    kPicThumb,
    kPicBackMainHighlight,
    kPicBackMain,
    kPicLoadHighlight,
    kPicDelete,
    kPicNewCharacter,
    kPicStart,
    kPicCreationBackground,
    kPicTitleBar,
    kPicJobRow,
    kPicBodyTypeRow,
    kPicFaceRow,
    kPicBodyRow,
    kPicLeftArrow,
    kPicRightArrow,
    kPicNamePanel,
    kPicInfoPanel,
    kPicToMainHighlight,
    kPicToMain,
    kPicCreateHighlight,
    kPicCreate,
    kPicQuizBackground,
    kPicQuizQuestion,
    kPicQuizHighlight,
    kPicQuizNo,
    kPicQuizYes,
    kPicFrontEndCount
};

struct FrontEndPictureRow {
    NameRow row;
    int cells;  // cells stacked in the picture: 4 for anything shown as a button
};

const FrontEndPictureRow& FrontEndPictureEntry(int picture);
// The name row of a picture, never null.
inline const NameRow& FrontEndRow(int picture) {
    return FrontEndPictureEntry(picture).row;
}
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& FrontEndPick(int picture, int mode);

// The portrait of a saved character: "m%d%di%02d" of job, body type and face, 52 x 52.
constexpr int kPortraitSize = 52;
void FrontEndPortraitName(char* out, size_t size, int job, int bodyType, int face);
