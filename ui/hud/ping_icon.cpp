/*
 * Shows one cell of a picture whose name, cell size and place come from the row for the screen
 * width. A new round trip passes from Update to SetPing, which turns it into a frame row; the
 * image lives on the given layer from constructor to destructor.
 */
#include "ui/hud/ping_icon.h"

#include <string>

namespace {

const PingIconRow kRows[3] = {
    {"speed0100", 28, 970, 206},
    {"mspeed0100", 22, 759, 162},
    {"lspeed0100", 18, 607, 129},
};

}  // namespace

const PingIconRow& PingIconRowFor(int screenWidth) {
    if (screenWidth == 800) return kRows[1];
    if (screenWidth == 640) return kRows[2];
    return kRows[0];
}

int PingFrameRow(int roundTripMs) {
    if (roundTripMs < 120) return 0;
    if (roundTripMs < 200) return 1;
    if (roundTripMs < 300) return 2;
    return 3;
}

PingIcon::PingIcon(uint32_t layer, int screenWidth) {
    layer_.Set(layer);
    const PingIconRow& row = PingIconRowFor(screenWidth);
    icon_.Set(layer_.CreateImage(0));
    icon_.Load((std::string("\\") + row.image + ".bmp").c_str(), 1, row.size, row.size, 1);
    icon_.SetColorKey(0, 0, 255, 1);
    icon_.SetPosition(row.x, row.y);
    icon_.SetDrawOrder(row.x, row.y, 1001);
    icon_.SetVisible(1);
}

PingIcon::~PingIcon() {
    layer_.DestroyImage(icon_.Get());
}

void PingIcon::SetPing(int roundTripMs) {
    shownMs_ = roundTripMs;
    icon_.SetFrame(0, 0, PingFrameRow(roundTripMs));
}

void PingIcon::Update(const HudReadings& now) {
    // A reading of -1 leaves the last frame in place, and an unchanged one skips the frame call.
    if (now.pingMs >= 0 && now.pingMs != shownMs_) SetPing(now.pingMs);
}
