// The pictures the characters' followers draw with, for the sample content:
// the digit atlas of the floating numbers ("number", 4 columns x 3 rows,
// glyph g in column g mod 4 and, counted from the bottom of the picture,
// row g div 4) and the two overhead-plate textures ("bar" and "barbg").
#pragma once

#include "engine/image2d/image_encode.h"

inline constexpr const char* kNumberAtlasFile = "number.tga";
inline constexpr const char* kPlateBarFile = "bar.tga";
inline constexpr const char* kPlateBackgroundFile = "barbg.tga";

// Cells of `cell` x `cell` pixels; white digits on clear black (alpha 0).
RgbaImage MakeNumberAtlas(int cell);
// A white bar with a soft top highlight; the plate's vertex colours tint it.
RgbaImage MakePlateBar();
// A dark frame with a light rim around the bar.
RgbaImage MakePlateBackground();
