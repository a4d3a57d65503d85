// What the simulation reads of a character definition: per clip its frame
// count, root travel and hit marks, and the body and front shapes. A
// stand-in for the shared character definitions until they load from the
// character files: every object gets the default below unless the scene
// gives it another.
#pragma once

#include <vector>

#include "server/sim_math.h"

namespace gameserver {

struct HitMark {
    float frame = 0;
    int value = 0;  // 34 marks a knock-away mark
};

struct ServerClip {
    float frames = 0;
    Vec3 travel;
    std::vector<HitMark> marks;  // at most two
};

struct ServerCharDef {
    std::vector<ServerClip> clips;
    Vec3 bodyShape{20, 20, 0};
    Vec3 frontShape{0, 0, 0};

    const ServerClip& Clip(int i) const {
        static const ServerClip kNone;
        return i >= 0 && static_cast<size_t>(i) < clips.size() ? clips[static_cast<size_t>(i)] : kNone;
    }
    // Reasonable clips for every character: three attacks (22..24) with one
    // mark each, the third a knock-away, reactions and the knock-away
    // sequence's throw, fall, get-up, wall hit and slump.
    static const ServerCharDef& Default();
};

}  // namespace gameserver
