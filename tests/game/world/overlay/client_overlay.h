// What the client shows on its overlay layer while a level loads: a loading
// picture, the loading bar and the mouse cursor, all read from the image pack
// of the sample content ("img001.dfo", pack slot 3), set up the way the game
// world sets them up. Used by the overlay test and the screenshot program.
#pragma once

#include <platform/window.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/game_world.h"
#include "game/world/loading_bar.h"

class ClientOverlay {
  public:
    ClientOverlay() = default;
    ~ClientOverlay();
    ClientOverlay(const ClientOverlay&) = delete;
    ClientOverlay& operator=(const ClientOverlay&) = delete;

    // Opens a window and an engine root of width × height and the image pack;
    // false with a reason.
    bool Start(const std::string& imagePack, int width, int height, std::string* error);
    // The cursor at (x, y), the loading screen and the bar at the world's
    // place for this display size, advanced to `percent`.
    void ShowLoading(int cursorX, int cursorY, int percent);
    // The back buffer, 0xAARRGGBB top row first.
    std::vector<uint32_t> ReadFrame();
    void Stop();

    GameWorld world;
    LoadingBar bar;
    uint32_t cursor = 0;

  private:
    plat::WindowHandle window_ = nullptr;
    uint32_t root_ = 0;
};

// The world's loading bar place for a display width (0, 0 for other widths).
void LoadingBarPlace(int width, int* x, int* y);
