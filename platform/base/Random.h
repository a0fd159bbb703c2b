#pragma once
// The engine's seeded random source. The same seed gives the same sequence on every
// machine (our own generator and range mapping, not the standard distributions).

#include <cstdint>

namespace fb {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    // A float in the closed range [min, max].
    float Range(float min, float max);
    // A whole number in the half-open range [min, max); min when the range is empty.
    int Range(int min, int max);

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace fb
