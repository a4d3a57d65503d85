// Timing of the local player's attack chain: up to three stages, each with an
// input window in which a press advances the chain; in charge mode a held
// button charges before the chain starts. Times are in 1/30-second frames.
#pragma once

#include <cstdint>

#include "gamedata/game_database.h"

class ComboTimer {
  public:
    struct Stage {
        int32_t windowStart = 0;
        int32_t windowEnd = 0;
        int32_t stageEnd = 0;
    };
    enum State { kNothing = -1, kEnded = 3, kCharging = 4 };

    ComboTimer();

    void Configure(uint8_t chain, uint8_t charge, int code);
    void SetStage(int i, int windowStart, int windowEnd, int stageEnd);
    // Lays the stages out from the motion lengths of the three attack clips
    // (clips 22, 23 and 24) and the character's hit-frame row, if any.
    void LayOut(float clip1Length, float clip2Length, float clip3Length, const HitFrameRecord& row);
    int Update(uint8_t button);
    void Advance(float dt);
    void Cancel(uint8_t keepChain);
    void Reset();

    int StateValue() const { return state_; }
    int CurrentStage() const { return stage_; }
    int ChargeLevel() const { return chargeLevel_; }
    int Variant() const { return variant_; }
    bool Missed() const { return missed_ != 0; }
    float Clock() const { return clock_; }
    const Stage& StageAt(int i) const { return stages_[i < 0 ? 0 : (i > 2 ? 2 : i)]; }
    void SetAdvanceStep(int step) { advanceStep_ = step; }
    int AdvanceStep() const { return advanceStep_; }
    bool ChainMode() const { return chain_ != 0; }

  private:
    void StartChain();

    uint8_t chainConfigured_ = 1, chain_ = 1;
    uint8_t chargeConfigured_ = 1, charge_ = 1;
    float defaultWindowEnd_ = 15.0f;
    float defaultStageEnd_ = 25.0f;
    Stage stages_[3];
    uint8_t buttonDown_ = 0;
    float clock_ = 0;
    int32_t stage_ = -1;
    int32_t state_ = -1;
    uint8_t missed_ = 0;
    float maxCharge_ = 45.0f;
    float chargeLevels_ = 3.0f;
    float chargeClock_ = 0;
    int32_t chargeLevel_ = -1;
    int32_t advanceStep_ = 0;
    int32_t variant_ = 0;
};
