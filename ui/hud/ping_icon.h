// The connection speed icon of the play screen: one image with four frame
// rows in the top-right area, showing the round-trip time to the game server
// as good, fair, poor or bad. Created with the level; main thread only.
#pragma once

#include <cstdint>

#include "engine/image2d/image2d_facade.h"
#include "ui/hud/hud_panels.h"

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

class PingIcon : public HudPanel {
  public:
    PingIcon(uint32_t layer, int screenWidth);
    ~PingIcon() override;
    PingIcon(const PingIcon&) = delete;
    PingIcon& operator=(const PingIcon&) = delete;

    void SetPing(int roundTripMs);
    // Shows the readings' round trip once there is one.
    void Update(const HudReadings& now) override;
    uint32_t Image() const { return icon_.Get(); }
    // The round trip shown; -1 before the first.
    int Ping() const { return shownMs_; }

  private:
    Image2DHandle icon_;
    Layer2DHandle layer_;
    int shownMs_ = -1;
};
