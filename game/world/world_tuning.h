// The region's look and the movement tuning the chat line and the settings
// change: fog, the far-plane setting the stage applies to each region, the
// turn rate and the speed-up of running. Owned by the world and reached
// through GameWorld::Tuning.
#pragma once

#include <cstdint>

class WorldTuning {
  public:
    bool FogOn() const { return fogOn_; }
    void SetFogOn(bool on) { fogOn_ = on; }
    // The far-plane setting (1 to 5; the stage clamps it).
    int32_t FarPlane() const { return farPlane_; }
    void SetFarPlane(int32_t level) { farPlane_ = level; }
    // A vision level also becomes the far-plane setting.
    void SetVisionLevel(int32_t level) {
        visionLevel_ = level;
        farPlane_ = level;
    }
    float TurnRate() const { return turnRate_; }
    void SetTurnRate(float rate) { turnRate_ = rate; }
    float SpeedUp() const { return speedUp_; }
    void SetSpeedUp(float factor) { speedUp_ = factor; }

  private:
    int32_t farPlane_ = 1;
    bool fogOn_ = false;
    int32_t visionLevel_ = 0;
    float turnRate_ = 1.0f, speedUp_ = 1.2f;
};
