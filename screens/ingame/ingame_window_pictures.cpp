/*
 * Looks up the image name and size of a picture in the state, notes, settings, quiz and result
 * windows, and whether it is stacked in cells or shared with the front end.
 * InGameWindowPictureEntry indexes one static table and InGameWindowPick narrows the row to a
 * display mode. Both replace an argument out of range instead of failing, so the references they
 * return can be used without a check.
 */
#include "screens/ingame/ingame_window_pictures.h"

namespace {

// Most pictures are one cell and belong to the in-game set, so the table spells out the last two
// arguments just where they differ.
InGameWindowPictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1,
                           bool frontEnd = false) {
    return InGameWindowPictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3), cells, frontEnd};
}

const InGameWindowPictureRow* Table() {
    // The index is the InGameWindowPicture value, so a new picture needs its enumerator and its
    // row at the same position. The array size comes from the enum: a missing row compiles and
    // leaves the last entry zeroed.
    static const InGameWindowPictureRow rows[kPicInGameWindowCount] = {
        Row("basebg", 292, 276, 228, 216, 184, 174),
        Row("weapbg", 292, 276, 228, 216, 184, 174),
        Row("base0102", 292, 250, 228, 194, 184, 156),
        Row("weap0102", 292, 250, 228, 194, 184, 156),
        Row("base0100", 114, 26, 92, 20, 74, 16, 4),
        Row("base0101", 114, 26, 92, 20, 74, 16, 4),
        Row("weap0100", 116, 26, 92, 20, 74, 16, 4),
        Row("weap0101", 116, 26, 92, 20, 74, 16, 4),
        Row("notebg0100", 372, 404, 292, 316, 233, 253),
        Row("note0100", 372, 404, 292, 316, 233, 253),
        Row("note0200", 144, 368, 114, 290, 90, 230),
        Row("note0300", 174, 294, 136, 230, 110, 184),
        Row("open0102", 20, 20, 16, 16, 14, 14, 4, true),
        Row("gsetbg01", 682, 472, 534, 369, 426, 296),
        Row("gset0100", 164, 50, 128, 39, 102, 31, 4),
        Row("gset0400", 682, 422, 534, 330, 426, 264),
        Row("gset1000", 132, 32, 104, 25, 84, 20, 4),
        Row("gsety09", 132, 32, 104, 24, 84, 20),
        Row("gset1100", 62, 32, 48, 25, 40, 20, 4),
        Row("gsety11", 62, 32, 48, 24, 40, 20),
        Row("chos0600", 62, 32, 48, 25, 38, 20, 4),
        Row("gset0700", 22, 22, 18, 17, 14, 14, 4),
        Row("quizbg0100", 292, 234, 228, 184, 184, 148, 1, true),
        Row("quiz0100", 292, 234, 228, 184, 184, 148, 1, true),
        Row("quiz0101", 292, 234, 228, 184, 184, 148),
        Row("quiz0200", 98, 48, 78, 38, 62, 30, 4, true),
        Row("quiz0300", 98, 48, 78, 38, 62, 30, 4, true),
        Row("quizy02", 98, 48, 78, 38, 62, 30, 1, true),
        Row("ch_team0100bg", 400, 300, 348, 262, 250, 188),
        Row("ch_team0100", 400, 300, 348, 262, 250, 188),
        Row("ch_team0101", 80, 44, 64, 35, 50, 28, 4),
        Row("ch_team0102", 80, 44, 64, 35, 50, 28, 4),
        Row("ch_teamy0101", 80, 44, 64, 35, 50, 28),
        Row("ch_team0103", 166, 44, 132, 35, 104, 28, 4),
        Row("ch_teamy0103", 166, 44, 132, 35, 104, 28),
        Row("ch_team0104", 120, 38, 112, 35, 88, 28, 4),
        Row("ch_teamy0104", 120, 38, 112, 35, 88, 28),
    };
    return rows;
}

}  // namespace

const InGameWindowPictureRow& InGameWindowPictureEntry(int picture) {
    if (picture < 0 || picture >= kPicInGameWindowCount) picture = 0;
    return Table()[picture];
}

// The mode is checked here and the picture number in the call below. kPicNotesThumb in mode 3
// gives 14 x 14, and the same picture with mode 0 gives the mode 1 size, 20 x 20.
const NameRowEntry& InGameWindowPick(int picture, int mode) {
    if (mode < 1 || mode > 3) mode = 1;
    return InGameWindowPictureEntry(picture).row.entry[mode];
}
