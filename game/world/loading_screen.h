// The world's full-screen screen image: a random loading picture shown while
// a level or region loads, or a black screen after a slide show. Both share
// the one screen image on the overlay layer, drawn under the loading bar;
// the world's frame fades it out once normal frames run again. These work on
// the world's view (overlay layer, screen image, shown flags, fades, display
// size); others go through GameWorld::ShowLoadingScreen and its kin. Main
// thread only.
#pragma once

struct WorldViewState;

// Draw-order depth of the screen image on the overlay layer.
constexpr int kScreenImageDepth = 10000;

// A random one of "loading00.bmp" .. "loading10.bmp", 1024 × 768 scaled to
// the display; the fade starts at 1. Nothing while the loading screen shows.
void ShowLoadingScreen(WorldViewState& view);
// A black full-screen picture (blank frame); nothing while it shows.
void ShowBlackScreen(WorldViewState& view);
// Clear the own flag and destroy the shared screen image.
void HideLoadingScreen(WorldViewState& view);
void HideBlackScreen(WorldViewState& view);
