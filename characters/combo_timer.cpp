/*
 * Turns button changes and elapsed frames into attack-chain states. Advance moves the clocks;
 * Update compares them with the current stage's window and returns the state. A stage_ of -1 means
 * no chain is running, and Reset goes back to it. Stage times must be set by LayOut or SetStage
 * first, because a stage left at zero ends at the next Update.
 */
#include "characters/combo_timer.h"

#include <cmath>

ComboTimer::ComboTimer() {
    Configure(1, 1, 22);
}

void ComboTimer::Configure(uint8_t chain, uint8_t charge, int code) {
    chainConfigured_ = chain;
    chain_ = chain;
    chargeConfigured_ = charge;
    charge_ = charge;
    if (code == 22) {
        variant_ = 0;
    } else if (code == 23) {
        variant_ = 1;
    } else if (code == 24) {
        variant_ = 2;
        // The shift applies to whatever stage 2 holds now; a later LayOut replaces it.
        stages_[2].windowStart -= 15;
        stages_[2].windowEnd -= 15;
        stages_[2].stageEnd -= 15;
    }
}

void ComboTimer::SetStage(int i, int windowStart, int windowEnd, int stageEnd) {
    if (i < 0 || i > 2) return;
    stages_[i] = {windowStart, windowEnd, stageEnd};
}

void ComboTimer::LayOut(float l1, float l2, float l3, const HitFrameRecord& row) {
    auto t = [](double v) { return static_cast<int32_t>(std::trunc(v)); };
    if (row) {
        // The row's words 19, 22, 43 and 46 are the numbers of its cells 6, 7,
        // 14 and 15 (three words a cell); a hit-frame row has only 26 cells.
        SetStage(0, t(l1), t(l1 + row.Num(6)), t(l1 + row.Num(7)));
        SetStage(1, t(l2), t(l2 + row.Num(14)), t(l2 + row.Num(15)));
    } else {
        SetStage(0, t(l1), t(l1 + defaultWindowEnd_), t(l1 + defaultStageEnd_));
        SetStage(1, t(l2), t(l2 + defaultWindowEnd_), t(l2 + defaultStageEnd_));
    }
    // The last window has no width, and Update tests the stage end first, so no press can advance
    // from here.
    SetStage(2, t(l3), t(l3), t(l3));
}

void ComboTimer::StartChain() {
    clock_ = 0;
    stage_ = variant_;
    state_ = variant_;
}

int ComboTimer::Update(uint8_t button) {
    // Other states are reported by one call only; kCharging persists until the button is released.
    if (state_ != kCharging) state_ = kNothing;
    if (stage_ >= 0 && clock_ >= static_cast<float>(stages_[stage_].stageEnd)) {
        Reset();
        return kEnded;
    }
    if (button == buttonDown_) return state_;
    buttonDown_ = button;

    if (button) {
        if (stage_ < 0) {
            if (charge_ && chargeLevel_ != 2) {
                state_ = kCharging;
                chargeClock_ = 0;
                chargeLevel_ = -1;
            } else {
                StartChain();
            }
            return state_;
        }
        const Stage& s = stages_[stage_];
        if (!missed_ && chain_) {
            if (clock_ < static_cast<float>(s.windowStart) || clock_ > static_cast<float>(s.windowEnd)) {
                missed_ = 1;
                return state_;
            }
            // Reset leaves the step at 0, which repeats the same stage; a step of 1 moves from
            // stage 0 to 1.
            stage_ = (stage_ + advanceStep_) % 3;
            clock_ = 0;
            state_ = stage_;
            return state_;
        }
        if (clock_ >= static_cast<float>(s.windowEnd) && clock_ <= static_cast<float>(s.stageEnd)) {
            missed_ = 0;
            clock_ = 0;
            state_ = variant_;
        }
        return state_;
    }

    if (stage_ < 0 && charge_ && !missed_) {
        // Level 2 survives this release, so the next press starts the chain without charging
        // again.
        if (chargeLevel_ == 2 && variant_ != 2) {
            state_ = kEnded;
            clock_ = 0;
            return state_;
        }
        StartChain();
    }
    return state_;
}

void ComboTimer::Advance(float dt) {
    clock_ += dt;
    if (!buttonDown_) return;
    chargeClock_ += dt;
    if (chargeClock_ > maxCharge_) {
        chargeLevel_ = 2;
    } else if (chargeClock_ < 15.0f) {
        chargeLevel_ = -1;
    } else {
        // Holding for 30 frames gives (30 - 15) / 30 * 2 = 1; the cast drops fractions, so 44
        // frames is still level 1.
        chargeLevel_ = static_cast<int32_t>((chargeClock_ - 15.0f) / 30.0f * (chargeLevels_ - 1.0f));
    }
}

void ComboTimer::Cancel(uint8_t keepChain) {
    if (chainConfigured_) chain_ = keepChain;
    Reset();
}

void ComboTimer::Reset() {
    clock_ = 0;
    state_ = kEnded;
    stage_ = -1;
    missed_ = 0;
    chargeClock_ = 0;
    advanceStep_ = 0;
    chargeLevel_ = -1;
}
