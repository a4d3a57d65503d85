/*
 * Keeps a fixed table of the front end's pictures and composes the image names of character
 * portraits. A picture number is an index into the table: FrontEndPictureEntry bounds it and
 * returns the row, and FrontEndPick goes through that row to the entry of one display mode. The
 * table is built on first use and is constant afterwards, so the references handed out stay valid
 * while the program runs.
 */
#include "screens/frontend/front_end_pictures.h"

#include <cstdio>

namespace {

// A picture that is not stacked leaves `cells` at 1. `mid` and `low` go on to MakeNameRow
// unchanged; only the three logos replace the capital letters with small ones.
FrontEndPictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1,
                       const char* mid = "M", const char* low = "L") {
    return FrontEndPictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3, mid, low), cells};
}

const FrontEndPictureRow* Table() {
    // The enum value is the index, so the rows must keep the order of FrontEndPicture: kPicQuizNo
    // is 46 and finds quiz0200, kPicQuizYes is 47 and finds quiz0300. A row left out still
    // compiles, but shifts every later picture by one and leaves the last entry empty.
    static const FrontEndPictureRow rows[kPicFrontEndCount] = {
        Row("logo02", 260, 280, 204, 220, 162, 174, 1, "m", "l"),
        Row("logo01", 356, 118, 278, 92, 222, 72, 1, "m", "l"),
        Row("logo03", 76, 36, 60, 28, 48, 22, 1, "m", "l"),
        Row("mainbg", 150, 48, 118, 38, 94, 32),
        Row("mainy01", 150, 50, 118, 38, 96, 32, 4),
        Row("main0100", 150, 50, 118, 39, 94, 32, 4),
        Row("main0500", 150, 50, 118, 39, 94, 32, 4),
        Row("main0600", 150, 50, 118, 39, 94, 32, 4),
        Row("main0300", 150, 50, 118, 39, 94, 32, 4),
        Row("main0400", 150, 50, 118, 39, 94, 32, 4),
        Row("chapter01bg", 228, 234, 178, 184, 144, 146),
        Row("chapter01", 228, 234, 178, 184, 144, 146),
        Row("ch3d0900", 914, 4, 714, 4, 572, 2),
        Row("chapter02bg", 124, 44, 98, 34, 78, 28, 4),
        Row("ch3dy02", 124, 44, 98, 34, 78, 28, 4),
        // The chapter screen and character creation share this button; the
        // picture has creation's 800-wide cell height.
        Row("ch3d1200", 124, 44, 98, 35, 78, 28, 4),
        Row("loadbg0100", 1023, 767, 800, 600, 640, 480),
        Row("load0100", 444, 564, 346, 440, 278, 354),
        Row("loady0200", 410, 62, 320, 48, 256, 40),
        Row("load0200", 410, 62, 320, 48, 256, 40, 4),
        Row("load0500", 444, 228, 348, 178, 278, 144),
        Row("load0300", 26, 310, 20, 238, 16, 192),
        Row("open0102", 20, 20, 16, 16, 14, 14, 4),
        Row("backy01", 148, 44, 116, 34, 94, 28),
        Row("back0100", 148, 44, 116, 35, 94, 28, 4),
        Row("loady06", 124, 44, 96, 34, 78, 28),
        Row("load0600", 124, 44, 96, 34, 78, 28, 4),
        Row("load0700", 124, 44, 96, 34, 78, 28, 4),
        Row("load0800", 124, 44, 96, 34, 78, 28, 4),
        Row("ch3dbg0100", 1023, 767, 800, 600, 640, 480),
        Row("ch3d0100", 914, 76, 714, 60, 572, 48, 4),
        Row("ch3d0200", 254, 62, 198, 48, 160, 40, 4),
        Row("ch3d0300", 254, 62, 198, 48, 160, 40, 4),
        Row("ch3d0400", 254, 62, 198, 48, 160, 40, 4),
        Row("ch3d0500", 254, 62, 198, 48, 160, 40, 4),
        Row("ch3d0600", 50, 56, 40, 44, 32, 35, 4),
        Row("ch3d0700", 50, 56, 40, 44, 32, 35, 4),
        Row("ch3d0800", 254, 102, 198, 80, 160, 64),
        Row("ch3d1000", 630, 478, 492, 374, 394, 300),
        Row("ch3dy01", 146, 44, 114, 34, 92, 28, 4),
        Row("ch3d1100", 146, 44, 114, 35, 92, 28, 4),
        Row("ch3dy03", 80, 44, 64, 34, 50, 28, 4),
        Row("ch3d1300", 80, 44, 64, 35, 50, 28, 4),
        Row("quizbg0100", 292, 234, 228, 184, 184, 148),
        Row("quiz0100", 292, 234, 228, 184, 184, 148),
        Row("quizy02", 98, 48, 78, 38, 62, 30),
        Row("quiz0200", 98, 48, 78, 38, 62, 30, 4),
        Row("quiz0300", 98, 48, 78, 38, 62, 30, 4),
    };
    return rows;
}

}  // namespace

const FrontEndPictureRow& FrontEndPictureEntry(int picture) {
    // Both -1 and 48 (kPicFrontEndCount) fall back to row 0, logo02, instead of reading outside
    // the table.
    if (picture < 0 || picture >= kPicFrontEndCount) picture = 0;
    return Table()[picture];
}

const NameRowEntry& FrontEndPick(int picture, int mode) {
    // The mode indexes `entry` directly, without subtracting one; 0 or 4 becomes mode 1.
    if (mode < 1 || mode > 3) mode = 1;
    return FrontEndRow(picture).entry[mode];
}

void FrontEndPortraitName(char* out, size_t size, int job, int bodyType, int face) {
    // Job 2, body type 1, face 7 gives "m21i07". A name too long for `size` is cut and still
    // terminated; a null or zero-sized buffer is left alone.
    if (out && size) std::snprintf(out, size, "m%d%di%02d", job, bodyType, face);
}
