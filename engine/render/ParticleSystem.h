// CPU particles: bursts, confetti and trails, simulated on the main thread and drawn as one batch of
// camera-facing quads. Deterministic for a given seed and sequence of calls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class ParticleShape : std::uint8_t { SoftDot, Square, Streamer };

// How the particles of one emission look and move.
struct ParticleSettings {
    Vec3 direction{0, 1, 0};  // centre of the emission cone
    float spreadDegrees = 180.0f;  // half-angle of the cone; 180 is every direction
    float speedMin = 2.0f, speedMax = 4.0f;
    float gravity = 9.8f;  // units per second squared, pulling -y
    float drag = 1.0f;     // fraction of speed lost per second
    float lifeMin = 0.6f, lifeMax = 1.0f;
    float sizeStart = 0.25f, sizeEnd = 0.0f;  // quad edge in world units
    float aspect = 1.0f;                      // height / width of the quad (confetti strips < 1)
    Color colorStart = Color::White();
    Color colorEnd = Color::White().WithAlpha(0);
    // When not empty, each particle picks one at random and multiplies its colour over life by it.
    std::array<Color, 8> palette{};
    int paletteCount = 0;
    float spinMin = 0, spinMax = 0;  // degrees per second about the view axis (random sign)
    bool tumble = false;             // confetti flutter: the quad flips about its long axis
    float spawnRadius = 0.0f;        // particles start inside a ball of this radius
    ParticleShape shape = ParticleShape::SoftDot;

    void SetPalette(std::initializer_list<Color> colors);
    // Ready-made looks for the game's effects.
    static ParticleSettings Burst(Color color);
    static ParticleSettings Confetti();
    static ParticleSettings Trail(Color color);
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0, life = 1;
    float angle = 0, spin = 0;        // degrees
    float tumble = 0, tumbleRate = 0;  // radians
    float sizeStart = 0, sizeEnd = 0, aspect = 1;
    float gravity = 0, drag = 0;
    Color tint = Color::White();
    Color colorStart, colorEnd;
    ParticleShape shape = ParticleShape::SoftDot;
    bool doTumble = false;

    float T() const { return life > 0 ? age / life : 1.0f; }
    Color CurrentColor() const;
    float CurrentSize() const { return Lerp(sizeStart, sizeEnd, T()); }
};

// A trail's memory between frames: where it was and how much distance is owed to the next particle.
struct TrailState {
    Vec3 last;
    float carry = 0;
    bool started = false;
    void Reset() { started = false; carry = 0; }
};

class ParticleSystem {
public:
    // `capacity` is fixed: a full system drops new particles instead of growing.
    explicit ParticleSystem(std::uint64_t seed = 1, int capacity = 2048);

    // Emits `count` particles at `position`; returns how many fitted.
    int Emit(const ParticleSettings& settings, Vec3 position, int count);
    // Emits one particle per `spacing` units moved since the last call (none on the first call).
    int EmitTrail(TrailState& trail, const ParticleSettings& settings, Vec3 position, float spacing);
    void Update(float dt);
    void Clear() { count_ = 0; }

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(particles_.size()); }
    const Particle* Data() const { return particles_.data(); }
    const Particle& operator[](int i) const { return particles_[i]; }

    // A uniform float in [0, 1) from the system's own generator.
    float Random01();

private:
    float Range(float a, float b) { return a + (b - a) * Random01(); }
    Vec3 RandomDirection(Vec3 axis, float spreadDegrees);
    Vec3 RandomInBall(float radius);
    std::vector<Particle> particles_;
    int count_ = 0;
    std::uint64_t state_;
};

}  // namespace engine
