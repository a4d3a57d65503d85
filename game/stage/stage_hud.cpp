#include "game/stage/stage_hud.h"

#include "ui/hud/hud_panels.h"

void StageHud::Open(uint32_t layer, HudHooks* hud, int width, int height) {
    if (layer == 0) return;
    if (!regionMap_) {
        regionMap_ = std::make_unique<RegionMapPanel>(layer, width, height);
        regionMap_->SetOpacity(0.75f);
        regionMap_->SetMode(0);
    }
    const HudPlace place{hud, layer, width, height};
    if (!pingIcon_) pingIcon_ = kHudPanels.pingIcon(place);
    if (!label_) label_ = kHudPanels.screenLabel(place);
}

void StageHud::Close() {
    regionMap_.reset();
    pingIcon_.reset();
    label_.reset();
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
    if (pingIcon_) pingIcon_->SetPing(milliseconds);
}
