// A 5 × 7 bitmap font for debug text and generated pictures.
#pragma once

namespace plat {

constexpr int kTinyFontWidth = 5;
constexpr int kTinyFontHeight = 7;

// The seven rows of five cells of a character, '#' set, as one 35-character
// string. Lower-case letters show as capitals; a character the font lacks
// gives null.
const char* TinyFontRows(char c);

}  // namespace plat
