// The stage's HUD for the life of the level, on the main layer: the region
// map, which the stage feeds with its ground and the party's places, and the
// play screen's panels of the HUD panel table (the connection speed icon,
// the screen label and whatever else has a row there), made, fed and torn
// down through the table. Each is made once the stage has a layer to put it on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "game/stage/region_map_panel.h"
#include "ui/hud/hud_panels.h"

class HudHooks;

class StageHud {
  public:
    // `panels`: the table whose play-screen rows this HUD shows.
    explicit StageHud(std::span<const HudPanelRow> panels = kHudPanels) : panels_(panels) {}

    // Makes the pieces still missing on `layer`; a layer of 0 makes none.
    void Open(uint32_t layer, HudHooks* hud, int width, int height);
    // Every piece gone with the level, and the readings with it.
    void Close();
    // Once a frame: the table's panels get the readings with the frame's steps.
    void Update(float steps);

    const RegionMapPanel* MapPanel() const { return regionMap_.get(); }
    bool HasMap() const { return regionMap_ != nullptr; }
    // The region map drawn for the ground `groundId`.
    void BuildMap(uint32_t groundId);
    // Map marker `marker` (0 the player, 1..3 the party) at x, y facing dirX, dirY, shown.
    void DrawMapMarker(int marker, float x, float y, float dirX, float dirY);
    void HideMapMarker(int marker);
    void UpdateMap(int dt);
    // The round trip to the game server, shown at once.
    void ShowPing(int milliseconds);

    const HudPanelSet& Panels() const { return panels_; }

  private:
    std::unique_ptr<RegionMapPanel> regionMap_;
    HudPanelSet panels_;
    HudReadings readings_;
};
