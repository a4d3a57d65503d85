// The connection speed icon of the play screen: one image with four frame
// rows in the top-right area, showing the round-trip time to the game server
// as good, fair, poor or bad. Created with the level; main thread only.
#pragma once

#include <cstdint>

#include "engine/image2d/image2d_facade.h"

struct PingIconRow {
    const char* image;
    int size;  // square cells
    int x, y;
};
// The row for a screen width: 800 and 640 have their own, any other width
// takes the 1024 row.
const PingIconRow& PingIconRowFor(int screenWidth);
// Frame row for a round-trip time: 0 below 120 ms, 1 below 200, 2 below
// 300, 3 from 300 on.
int PingFrameRow(int roundTripMs);

class PingIcon {
  public:
    PingIcon(uint32_t layer, int screenWidth);
    virtual ~PingIcon();
    PingIcon(const PingIcon&) = delete;
    PingIcon& operator=(const PingIcon&) = delete;

    void SetPing(int roundTripMs);
    uint32_t Image() const { return icon_.Get(); }

  private:
    Image2DHandle icon_;
    Layer2DHandle layer_;
};
