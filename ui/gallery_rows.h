// The name rows of the widget gallery: one image per widget part at the three
// display sizes. The sample content draws every image listed here.
#pragma once

#include "ui/ui_resources.h"

struct GalleryRow {
    NameRow row;
    int cells;  // cells stacked in the picture (buttons: normal, hover, pressed, disabled)
};

// The rows, in a fixed order; `count` receives their number.
const GalleryRow* UiGalleryRows(int* count);
// Row `index` of the table (the enumerators below), never null.
const NameRow& UiGalleryRow(int index);

enum GalleryImage {
    kGalPanel,
    kGalButton,
    kGalCheck,
    kGalRadio,
    kGalArrowLeft,
    kGalArrowRight,
    kGalArrowUp,
    kGalArrowDown,
    kGalThumb,
    kGalEdit,
    kGalHeader,
    kGalCaret,
    kGalImageCount
};

// The UI sounds the screens register, by name.
const char* const* UiSampleSoundNames(int* count);
