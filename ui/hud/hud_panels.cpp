#include "ui/hud/hud_panels.h"

#include "ui/hud/connection_indicator.h"
#include "ui/hud/notice_box.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/region_map.h"
#include "ui/hud/screen_label.h"

namespace {

// The region map keeps the detail and range it is made with, though neither
// drives its drawing.
constexpr int kRegionMapDetail = 8;
constexpr float kRegionMapRange = 250.0f;

std::unique_ptr<PingIcon> MakePingIcon(const HudPlace& place) {
    return std::make_unique<PingIcon>(place.layer, place.width);
}

std::unique_ptr<ScreenLabel> MakeScreenLabel(const HudPlace& place) {
    return std::make_unique<ScreenLabel>(place.hud, place.layer, place.width, place.height);
}

std::unique_ptr<RegionMap> MakeRegionMap(const HudPlace& place, int size, int x, int y) {
    return std::make_unique<RegionMap>(place.layer, kRegionMapDetail, size, kRegionMapRange, x, y);
}

std::unique_ptr<ConnectionIndicator> MakeConnectionIndicator(const HudPlace& place, int mode) {
    return std::make_unique<ConnectionIndicator>(place.hud, mode);
}

std::unique_ptr<MessagePopup> MakeMessagePopup(const HudPlace& place, const char* text) {
    return std::make_unique<MessagePopup>(place.hud, text);
}

void ReadyMessageText(const HudPlace& place, const char* text) {
    ReadyPopupText(place.hud, text);
}

}  // namespace

const HudPanelMakers kHudPanels = {
    .pingIcon = MakePingIcon,
    .screenLabel = MakeScreenLabel,
    .regionMap = MakeRegionMap,
    .connectionIndicator = MakeConnectionIndicator,
    .messagePopup = MakeMessagePopup,
    .readyMessageText = ReadyMessageText,
};
