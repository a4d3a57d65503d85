// The pictures of the bag, the equipment window and the money icon: one
// name row each (image name and size per display mode).
#pragma once

#include "ui/ui_resources.h"

enum InventoryPicture {
    kPicBagBackground,
    kPicBagGrid,
    kPicTradeButton,
    kPicUseButton,
    kPicOpenEquipButton,
    kPicEquipWindow,
    kPicSetPage1,
    kPicSetPage2,
    kPicSetPage3,
    kPicTab1,
    kPicTab1Selectable,
    kPicTab2,
    kPicTab2Selectable,
    kPicTab3,
    kPicTab3Selectable,
    kPicEquipClose,
    kPicMoneyIcon,
    kPicInventoryCount
};

const NameRow& InventoryPictureRow(int picture);
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& InventoryPick(int picture, int mode);
