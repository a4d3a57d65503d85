// The stage's own HUD pieces, on the main layer for the life of the level:
// the region map, the connection speed icon (set by the protocol client) and
// the screen label. Each is made once the stage has a layer to put it on.
#pragma once

#include <cstdint>
#include <memory>

#include "game/stage/region_map_panel.h"
#include "ui/hud/ping_icon.h"
#include "ui/hud/screen_label.h"

class HudHooks;

class StageHud {
  public:
    // Makes the pieces still missing on `layer`; a layer of 0 makes none.
    void Open(uint32_t layer, HudHooks* hud, int width, int height);
    // Every piece gone with the level.
    void Close();

    const RegionMapPanel* MapPanel() const { return regionMap_.get(); }
    bool HasMap() const { return regionMap_ != nullptr; }
    // The region map drawn for the ground `groundId`.
    void BuildMap(uint32_t groundId);
    // Map marker `marker` (0 the player, 1..3 the party) at x, y facing dirX, dirY, shown.
    void DrawMapMarker(int marker, float x, float y, float dirX, float dirY);
    void HideMapMarker(int marker);
    void UpdateMap(int dt);
    void ShowPing(int milliseconds);

  private:
    std::unique_ptr<RegionMapPanel> regionMap_;
    std::unique_ptr<PingIcon> pingIcon_;
    std::unique_ptr<ScreenLabel> label_;
};
