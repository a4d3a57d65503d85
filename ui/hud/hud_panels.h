// The head-up panels' makers, one row each in one table: whoever shows a
// panel (the stage its speed icon, label and map, the game link's glue its
// connection boxes, the world and the front end their message boxes) makes
// it through its row, from the place it shows on. A new panel is a class in
// ui/hud/ and a row here. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class ConnectionIndicator;
class HudHooks;
class MessagePopup;
class PingIcon;
class RegionMap;
class ScreenLabel;

// Where a panel shows: over the world `hud` serves (null: none; it must
// outlive the panel), on the 2-D layer `layer`, on a screen of width x
// height pixels. A panel takes what it needs of the place.
struct HudPlace {
    HudHooks* hud = nullptr;
    uint32_t layer = 0;
    int width = 0, height = 0;
};

struct HudPanelMakers {
    // The connection speed icon: layer and width.
    std::unique_ptr<PingIcon> (*pingIcon)(const HudPlace& place);
    // The play screen's text label: hooks, layer and size.
    std::unique_ptr<ScreenLabel> (*screenLabel)(const HudPlace& place);
    // The region map of `size` pixels at (x, y) on the place's layer.
    std::unique_ptr<RegionMap> (*regionMap)(const HudPlace& place, int size, int x, int y);
    // The connection indicator in a ConnectionIndicatorMode: hooks only.
    std::unique_ptr<ConnectionIndicator> (*connectionIndicator)(const HudPlace& place, int mode);
    // A message box with `text`: hooks only, centred on the world's main view.
    std::unique_ptr<MessagePopup> (*messagePopup)(const HudPlace& place, const char* text);
    // Readies what a message box with `text` draws its text with (its face
    // and glyphs), shown nothing: hooks only.
    void (*readyMessageText)(const HudPlace& place, const char* text);
};

extern const HudPanelMakers kHudPanels;
