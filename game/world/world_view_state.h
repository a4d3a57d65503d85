// What the world shows on: the screen's size, the engine's root, view and
// layers, the world's own pictures, and the loading and black screens with
// their fades. The world fills and changes it; others read it through
// GameWorld::ViewState.
#pragma once

#include <cstdint>

struct WorldViewState {
    int width = 800, height = 600;

    uint32_t rootHandle = 0, mainView = 0, overlayLayer = 0, mainLayer = 0;
    uint32_t screenImage = 0, cursorImage = 0;
    // The text balloons' title bar and body, never shown themselves: the
    // balloons draw through copies of them.
    uint32_t balloonImages[2] = {0, 0};
    // The balloons' tail material, made from its texture for each level.
    int balloonTailMaterial = -1;
    uint32_t timeBarImages[2] = {};
    int timeBarShown = 0;

    int32_t loadingScreenShown = 0, blackScreenShown = 0;
    float loadingFade = 0.0f, blackFade = 0.0f;
    int32_t loadingBarX = 0, loadingBarY = 0;
    int32_t textCellW = 14, textCellH = 14;
};
