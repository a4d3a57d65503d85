/*
 * Keeps one set of readings and hands it to the panel table whenever something changes; the region
 * map is a separate piece that may be absent. Open can be called again and makes just what is
 * missing, and map calls before it do nothing.
 */
#include "game/stage/stage_hud.h"

void StageHud::Open(uint32_t layer, HudHooks* hud, int width, int height) {
    if (layer == 0) return;
    if (!regionMap_) {
        regionMap_ = std::make_unique<RegionMapPanel>(layer, width, height);
        regionMap_->SetOpacity(0.75f);
        regionMap_->SetMode(0);
    }
    // Refreshes outside the frame pass zero steps, so the last frame's steps are not counted
    // twice.
    readings_.steps = 0.0f;
    if (!panels_.IsOpen())
        panels_.Open(HudScreen::kPlay, HudPlace{hud, layer, width, height}, readings_);
    else
        panels_.Update(readings_);
}

void StageHud::Close() {
    regionMap_.reset();
    panels_.Close();
    readings_ = HudReadings{};
}

void StageHud::Update(float steps) {
    readings_.steps = steps;
    panels_.Update(readings_);
}

void StageHud::BuildMap(uint32_t groundId) {
    if (regionMap_) regionMap_->Build("SN", groundId, 0);
}

void StageHud::DrawMapMarker(int marker, float x, float y, float dirX, float dirY) {
    if (!regionMap_) return;
    regionMap_->DrawMarker(marker, x, y, dirX, dirY);
    regionMap_->SetMarkerVisible(marker, 1);
}

void StageHud::HideMapMarker(int marker) {
    if (regionMap_) regionMap_->SetMarkerVisible(marker, 0);
}

void StageHud::UpdateMap(int dt) {
    if (regionMap_) regionMap_->Update(dt);
}

void StageHud::ShowPing(int milliseconds) {
    readings_.pingMs = milliseconds;
    readings_.steps = 0.0f;
    panels_.Update(readings_);
}
