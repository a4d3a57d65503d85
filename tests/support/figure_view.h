// The player's character as it shows on screen, told by pixels: the scene
// is drawn twice through the stage's own camera, with the player and
// without, and what differs is the character. A check that the frame shows
// it whole (not cut by the frame, not filling it) with ground around it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/image2d/image_encode.h"

class GameWorld;

namespace test_support {

// The current back buffer of the engine root's render device, top row first.
bool ReadBackFrame(uint32_t engineRoot, RgbaImage* out);

bool WriteBmp(const std::string& path, const RgbaImage& image);

// The pixels that differ between two frames of one size, in patches of some
// size (specks left out), and the box around them.
struct Figure {
    int pixels = 0;                                  // in the patches
    int left = 0, top = 0, right = -1, bottom = -1;  // its box, inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// A pixel differs when one of its channels differs by more than `tolerance`.
Figure FindFigure(const RgbaImage& with, const RgbaImage& without, int tolerance = 24);

// Empty when `figure` shows whole in `without` (the frame with no player):
// a body big enough to play, not filling the frame, its box clear of the
// frame's edges, and under its feet ground drawn rather than one flat
// colour (the clear colour of nothing drawn, or a wall's inside); otherwise
// what is wrong.
// `walledIn`: a wall behind the player has pulled the camera in, so the body
// shows larger and its feet may leave the bottom of the frame; the head must
// still show with room above it, and the body may not cover the view.
std::string JudgeWholeFigure(const Figure& figure, const RgbaImage& without, bool walledIn = false);

// Draws the current stage's scene through its camera with the local player
// and without, reads both back and judges the figure; writes the frame with
// the player to `bmpPath` (none when empty). Empty when the player shows
// whole; the result's `summary` says where it shows.
struct FigureVerdict {
    std::string problem;  // empty when whole
    std::string summary;
};
FigureVerdict LookAtPlayer(GameWorld& world, const std::string& bmpPath);

}  // namespace test_support
