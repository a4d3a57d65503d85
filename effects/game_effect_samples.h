// The sample content of the game's effects: the effect index, the action
// effects it names (weapon swings, hit sparks), every effect of the stage
// table and one magic set (magic 3, level 1, with its flying part).
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_samples.h"

// The effect text of the sample staff: magic 3, level 1, the set below, whose
// flying part a holder's magic attacks launch at their targets.
inline constexpr char kSampleStaffMagic[] = "$magic_3_1";

// "effect.idx": swings on attack clips 22..24 of every player and every
// non-player character, sparks on the hit reactions 25..35.
std::vector<uint8_t> MakeSampleEffectIndex();
// The ".ef" files the index, the stage table and the magic set name.
std::vector<SampleEffectFile> MakeSampleGameEffects();
