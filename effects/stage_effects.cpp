/*
 * Keeps a fixed table that pairs a number with an effect name and two flags, and hands it out with
 * its length.
 */
#include "effects/stage_effects.h"

namespace {

// The rows are not sorted and the numbers have gaps (11 to 18, 26 and 28), so a number has to be
// searched for, not used as an index.
constexpr StageEffectEntry kTable[] = {
    {20, "r_bornenermy02", true, false},
    {21, "r_bornenermy03", true, false},
    {22, "r_bornenermy01", true, false},
    {23, "ro_ef03", true, false},
    {24, "ro_ef04", true, false},
    {25, "ro_ef02", true, false},
    {27, "r_hp", true, false},
    {29, "ro_ef10", true, false},
    {10, "fx_exit", true, false},
    {3, "r_berserk", false, false},
    {4, "r_blind", false, false},
    {1, "r_mabi", false, false},
    {0, "r_poison", false, false},
    {2, "r_slowdown", false, false},
    {8, "ch_mode_start01", false, false},
    {9, "ch_mode_start02", false, false},
    {5, "r_getball", false, false},
    {7, "r_redflag", false, false},
    {6, "r_blueflag", false, false},
    {19, "r_balldoor", false, false},
    {34, "redonboard", false, false},
    {35, "blueonboard", false, false},
    {36, "flagposition", false, false},
    {37, "ro_ef01", true, false},
    {30, "ro_trans", false, true},
    {31, "bome", false, true},
    {32, "mgc0634", false, true},
    {33, "ro_hitsmoke1", false, true},
};

}  // namespace

// A null count is skipped. The table is static, so the pointer stays valid and must not be freed.
const StageEffectEntry* StageEffectTable(size_t* count) {
    if (count != nullptr) *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}
