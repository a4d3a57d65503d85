// The pictures of the menu settings and game options screens: one name row
// each (image name and size per display mode).
#pragma once

#include <cstddef>

#include "ui/ui_resources.h"

struct OptionsPictureRow {
    NameRow row;
    int cells;    // 4 for anything shown as a button, 1 for a plain picture
    bool shared;  // also a picture of the in-game settings or the other menu screens
};

// The rows in table order, for the sample builder.
size_t OptionsPictureCount();
const OptionsPictureRow& OptionsPictureEntry(size_t index);
// Entry `mode` (1..3) of the row whose 1024 name is `name`; an empty entry
// (no picture, size 0) for a name the table lacks.
const NameRowEntry& OptionsPicture(const char* name, int mode);
