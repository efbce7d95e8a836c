// The one source of randomness for the game, seedable so a run can be replayed exactly.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    uint64_t NextU64();
    // Uniform in [0, 1).
    float Value();
    // Integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // Float in [min, max].
    float Range(float min, float max);
    // A uniformly distributed unit vector, written to x, y, z.
    void OnUnitSphere(float& x, float& y, float& z);

    // The process-wide source (seeded by --seed).
    static Random& Global();

private:
    uint64_t s_[4];
};

}  // namespace engine
