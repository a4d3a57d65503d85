/*
 * Supplies a scaled float from the runtime generator, a bit-width count, and an R250 generator
 * whose constructor fills 250 words from a shift register and whose Next combines them by XOR.
 */
#include "middleware/util/gut_random.h"

#include <platform/sys.h>

float GUtRandomRange(float a, float b) {
    const int r = plat::Rand();
    return a + (b - a) * static_cast<float>(r) / 32768.0f;
}

int GUtBitsFor(int32_t v) {
    int bits = 0;
    while (v >= 1) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

namespace {
uint32_t FeedbackStep(uint32_t w) {
    const uint32_t fb = (w ^ (w >> 1) ^ (w >> 2) ^ (w >> 3) ^ (w >> 5) ^ (w >> 7)) & 1u;
    return ((w & 1u) << 31) | ((w >> 1) & 0x7FFFFFFEu) | fb;
}
}  // namespace

GUtR250::GUtR250(uint32_t seed) : seed_(seed) {
    for (int k = 249; k >= 0; --k) {
        for (int s = 0; s < 32; ++s) seed_ = FeedbackStep(seed_);
        state_[k] = seed_;
    }
    // Word 3 + 7k gets bit 31 - k set and the bits above it cleared, which keeps these 32 words
    // linearly independent; k = 2 gives word 17 the mask 0x3FFFFFFF and the bit 0x20000000.
    for (int k = 0; k < 32; ++k) {
        uint32_t& w = state_[3 + 7 * k];
        w = (w & (0xFFFFFFFFu >> k)) | (0x80000000u >> k);
    }
}

uint32_t GUtR250::Next() {
    state_[i_] ^= state_[j_];
    const uint32_t result = state_[i_];
    if (++i_ == 250) i_ = 0;
    if (++j_ == 250) j_ = 0;
    return result;
}
