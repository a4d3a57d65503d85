// How the stage's current region looks: its snow, rain and shadows switched
// on, the far plane last applied to the scene camera, and the ground the
// player stands on (the region map shows it). Entering a region takes its
// weather and shadows and leaving gives them back; the chat line switches
// the weather, and Stage::ShowShadows the shadows with their casters.
#pragma once

#include <cstdint>

class Region;

class StageLook {
  public:
    int32_t SnowOn() const { return snowOn_; }
    void ShowSnow(int on) { snowOn_ = on; }
    int32_t RainOn() const { return rainOn_; }
    void ShowRain(int on) { rainOn_ = on; }
    int32_t ShadowsOn() const { return shadowsOn_; }
    void SetShadowsOn(int on) { shadowsOn_ = on; }
    float AppliedFarPlane() const { return appliedFarPlane_; }
    void SetAppliedFarPlane(float f) { appliedFarPlane_ = f; }
    // -1 before the player first stands on a ground.
    int32_t GroundId() const { return groundId_; }
    void SetGroundId(int32_t id) { groundId_ = id; }

    // The region's weather and shadows taken on entry, kept in it on leaving.
    void TakeFrom(const Region& region);
    void PutIn(Region& region) const;

  private:
    int32_t snowOn_ = 0, rainOn_ = 0, shadowsOn_ = 0;
    float appliedFarPlane_ = 0.0f;
    int32_t groundId_ = -1;
};
