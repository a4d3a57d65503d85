/*
 * Looks up the image name and size of the bag, equipment window and money icon pictures for a
 * display mode. The row comes from a static table indexed by the InventoryPicture enum, with the
 * first row and mode 1 standing in for values out of range.
 */
#include "screens/ingame/inventory_pictures.h"

namespace {

const NameRow* Table() {
    // The order must follow the enum; the three set pages must also stay next to each other,
    // because the page number is added to kPicSetPage1 to choose one.
    static const NameRow rows[kPicInventoryCount] = {
        MakeNameRow("packbg02", 286, 340, 224, 266, 180, 214),
        MakeNameRow("pack0600", 286, 324, 224, 254, 180, 204),
        MakeNameRow("pack0701", 42, 34, 34, 27, 26, 21),
        MakeNameRow("pack0702", 42, 34, 34, 27, 26, 21),
        MakeNameRow("pack0400", 50, 16, 40, 12, 32, 10),
        MakeNameRow("packbg01", 286, 266, 224, 206, 180, 166),
        MakeNameRow("pack0500", 286, 238, 224, 186, 178, 150),
        MakeNameRow("pack0501", 286, 238, 224, 186, 180, 150),
        MakeNameRow("pack0502", 286, 238, 224, 186, 180, 150),
        MakeNameRow("pack0100", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0101", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0200", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0201", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0300", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0301", 88, 28, 70, 22, 56, 17),
        MakeNameRow("pack0800", 30, 28, 24, 21, 20, 18),
        // Item icons take the lower-case prefixes.
        MakeNameRow("ii260002", 38, 38, 30, 30, 24, 24, "m", "l"),
    };
    return rows;
}

}  // namespace

const NameRow& InventoryPictureRow(int picture) {
    if (picture < 0 || picture >= kPicInventoryCount) picture = 0;
    return Table()[picture];
}

// kPicMoneyIcon in mode 2 gives 30 x 30.
const NameRowEntry& InventoryPick(int picture, int mode) {
    if (mode < 1 || mode > 3) mode = 1;
    return InventoryPictureRow(picture).entry[mode];
}
