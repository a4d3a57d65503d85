// Where chapter 1's fixed things stand: the client's scene files and the
// server's spawn files and navigation meshes place them from here, so the
// two pictures of each region agree.
#pragma once

namespace samplegen {

// The solid object of each region, a block reaching this far each way
// round its centre: the courtyard's well and the gate's post.
inline constexpr float kSolidHalf = 40.0f;
inline constexpr float kCourtyardWell[2] = {500.0f, 500.0f};
inline constexpr float kGatePost[2] = {200.0f, 1800.0f};

// Where a new character starts in the courtyard: facing the guard, a few
// steps from the way to the gate, beyond the reach of the bandits' block (400
// round (600, 400)), so a newcomer meets the guard and the villager and
// learns the keys before the first fight.
inline constexpr float kCourtyardStart[2] = {650.0f, 880.0f};

// The courtyard's hazard, a spinning blade in its south-west corner, away
// from the start and the paths; it reaches this far round its centre.
inline constexpr float kCourtyardHazard[2] = {120.0f, 120.0f};
inline constexpr float kHazardReach = 45.0f;

}  // namespace samplegen
