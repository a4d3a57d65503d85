// Random numbers of the middleware: a float range on the runtime generator and
// the R250 shift-register generator.
#pragma once

#include <cstdint>

// a + (b - a) * r / 32768 with r from the runtime generator: a float in [a, b).
float GUtRandomRange(float a, float b);

// Bits needed to hold v (0 for v < 1; 11 for 1024).
int GUtBitsFor(int32_t v);

class GUtR250 {
  public:
    explicit GUtR250(uint32_t seed);
    uint32_t Next();
    uint32_t Seed() const { return seed_; }

  private:
    uint32_t seed_;
    int i_ = 0;
    int j_ = 103;
    uint32_t state_[250] = {};
};
