/*
 * Copies the three switches between look and region; the far plane and ground id are left alone.
 */
#include "game/stage/stage_look.h"

#include "game/stage/region.h"

void StageLook::TakeFrom(const Region& region) {
    snowOn_ = region.snowOn;
    rainOn_ = region.rainOn;
    shadowsOn_ = region.shadowsOn;
}

void StageLook::PutIn(Region& region) const {
    region.snowOn = snowOn_;
    region.rainOn = rainOn_;
    region.shadowsOn = shadowsOn_;
}
