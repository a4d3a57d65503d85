/*
 * Holds the gallery's two fixed tables, the image rows and the sound names. Both are static inside
 * their functions, so the pointers and references handed out stay valid while the program runs and
 * callers never free them.
 */
#include "ui/gallery_rows.h"

namespace {

const GalleryRow* Rows() {
    // Rows must stand in the order of GalleryImage, whose values index this table. A surplus row
    // fails to compile, but a forgotten one would leave an empty entry at the end.
    static const GalleryRow rows[kGalImageCount] = {
        {MakeNameRow("galpanel", 700, 460, 546, 359, 437, 287), 1},
        {MakeNameRow("galbutton", 120, 32, 94, 25, 75, 20), 4},
        {MakeNameRow("galcheck", 24, 24, 19, 19, 15, 15), 4},
        {MakeNameRow("galradio", 24, 24, 19, 19, 15, 15), 4},
        {MakeNameRow("galarrowl", 20, 20, 16, 16, 12, 12), 4},
        {MakeNameRow("galarrowr", 20, 20, 16, 16, 12, 12), 4},
        {MakeNameRow("galarrowu", 20, 20, 16, 16, 12, 12), 4},
        {MakeNameRow("galarrowd", 20, 20, 16, 16, 12, 12), 4},
        {MakeNameRow("galthumb", 20, 20, 16, 16, 12, 12), 4},
        {MakeNameRow("galedit", 240, 24, 188, 19, 150, 15), 1},
        {MakeNameRow("galheader", 100, 24, 78, 19, 62, 15), 4},
        // The caret keeps its size at every display size.
        {MakeNameRow("editcursor", 2, 16, 2, 16, 2, 16, "", ""), 1},
    };
    return rows;
}

}  // namespace

const GalleryRow* UiGalleryRows(int* count) {
    if (count) *count = kGalImageCount;
    return Rows();
}

const NameRow& UiGalleryRow(int index) {
    // An index out of range gives the panel's row, which keeps the returned reference valid.
    if (index < 0 || index >= kGalImageCount) index = 0;
    return Rows()[index].row;
}

const char* const* UiSampleSoundNames(int* count) {
    static const char* const names[] = {"push_button",      "change_page",  "drink_water", "equip_clothes",
                                        "equip_knifesword", "equip_little", "equip_myst",  "equip_othersW",
                                        "equip_shoes",      "take_item",    "button_move", "interface_move",
                                        "start_game"};
    if (count) *count = static_cast<int>(sizeof names / sizeof names[0]);
    return names;
}
