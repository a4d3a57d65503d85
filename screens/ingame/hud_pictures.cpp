/*
 * Looks up the image name, size and cell layout of a head-up display picture from its enum number
 * and the display mode. HudPictureEntry takes the row from one static table, and HudPick goes on
 * to the entry for the mode. A picture number out of range falls back to the first row and a mode
 * out of range to mode 1, so a caller gets a usable entry whatever it passes. Rows are found by
 * position alone, so they must stay in the order of the HudPicture enum.
 */
#include "screens/ingame/hud_pictures.h"

namespace {

HudPictureRow Row(const char* name, int w1, int h1, int w2, int h2, int w3, int h3, int cells = 1,
                  int frames = 1) {
    return HudPictureRow{MakeNameRow(name, w1, h1, w2, h2, w3, h3), cells, frames};
}

const HudPictureRow* Table() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // Too many rows fail to compile, but a forgotten one shifts those after it and leaves a zeroed
    // row at the end.
    static const HudPictureRow rows[kPicHudCount] = {
        Row("game0100bg", 216, 100, 178, 78, 136, 62),
        Row("game0100", 216, 100, 170, 76, 136, 60),
        Row("game0101", 78, 12, 62, 8, 50, 8),
        Row("game0102", 78, 12, 62, 8, 50, 8),
        Row("game0103", 78, 12, 62, 8, 50, 8),
        Row("game0200", 58, 58, 46, 46, 36, 36),
        Row("gamer200", 58, 58, 46, 46, 36, 36),
        Row("gameg200", 58, 58, 46, 46, 36, 36),
        Row("gameb200", 58, 58, 46, 46, 36, 36),
        Row("gamey200", 58, 58, 46, 46, 36, 36),
        Row("game0200bg", 180, 80, 140, 62, 114, 50),
        Row("game0201", 42, 24, 34, 18, 26, 16),
        Row("game0202", 42, 8, 34, 6, 26, 6),
        Row("game0203", 42, 8, 34, 6, 26, 6),
        Row("game0204", 42, 8, 34, 6, 26, 6),
        Row("slo01", 58, 58, 46, 46, 36, 36, 1, 8),
        Row("berserk01", 58, 58, 46, 46, 36, 36, 1, 8),
        Row("mabi", 58, 58, 46, 46, 36, 36, 1, 8),
        Row("blind01", 58, 58, 46, 46, 36, 36, 1, 8),
        Row("posi01", 58, 58, 46, 46, 36, 36, 1, 8),
        Row("game0700", 52, 58, 42, 46, 34, 37, 4),
        Row("game0600", 52, 58, 42, 46, 34, 37, 4),
        Row("game0800", 52, 58, 42, 46, 34, 37, 4),
        Row("game0900", 52, 58, 42, 46, 34, 37, 4),
        Row("bg", 76, 38, 60, 30, 48, 24),
        Row("pack", 76, 38, 60, 30, 48, 24),
        Row("state", 76, 38, 60, 30, 48, 24),
        Row("mission", 76, 38, 60, 30, 48, 24),
        Row("system", 76, 38, 60, 30, 48, 24),
        Row("sysmbg0100", 234, 234, 184, 184, 146, 146),
        Row("sysm0100", 234, 234, 184, 184, 146, 146),
        Row("save01", 176, 48, 138, 38, 110, 30, 4),
        Row("savey01", 176, 48, 138, 38, 110, 30),
        Row("sysm0200", 176, 48, 138, 38, 110, 30, 4),
        Row("sysm0400", 176, 48, 138, 38, 110, 30, 4),
    };
    return rows;
}

}  // namespace

const HudPictureRow& HudPictureEntry(int picture) {
    if (picture < 0 || picture >= kPicHudCount) picture = 0;
    return Table()[picture];
}

// kPicPlayerHealth in mode 2, for example, gives the size 62 x 8.
const NameRowEntry& HudPick(int picture, int mode) {
    if (mode < 1 || mode > 3) mode = 1;
    return HudPictureEntry(picture).row.entry[mode];
}
