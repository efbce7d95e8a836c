/*
 * Simulates short-lived particles in a pool allocated once, whose first count_ slots are the live
 * ones. Emit fills the next slots from a settings preset plus random variation, EmitTrail calls it
 * at even distances along a path, and Update ages and moves the live slots and closes the gaps
 * left by dead ones. Random draws share one generator state, so adding, removing or reordering a
 * draw changes the random values that follow it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Replaces the palette; colours beyond the array's eight slots are dropped.
void ParticleSettings::SetPalette(std::initializer_list<Color> colors) {
    paletteCount = 0;
    for (Color c : colors) {
        if (paletteCount >= static_cast<int>(palette.size())) break;
        palette[paletteCount++] = c;
    }
}

ParticleSettings ParticleSettings::Burst(Color color) {
    ParticleSettings s;
    s.speedMin = 2.5f;
    s.speedMax = 5.5f;
    s.gravity = 6.0f;
    s.drag = 2.2f;
    s.lifeMin = 0.45f;
    s.lifeMax = 0.8f;
    s.sizeStart = 0.32f;
    s.sizeEnd = 0.04f;
    s.colorStart = color;
    // Fades out while moving halfway to white, so a burst brightens as it disappears.
    s.colorEnd = Lerp(color, Color::White(), 0.5f).WithAlpha(0);
    s.spawnRadius = 0.2f;
    return s;
}

ParticleSettings ParticleSettings::Confetti() {
    ParticleSettings s;
    s.direction = {0, 1, 0};
    s.spreadDegrees = 35.0f;
    s.speedMin = 6.0f;
    s.speedMax = 10.0f;
    s.gravity = 7.0f;
    s.drag = 1.6f;
    s.lifeMin = 1.6f;
    s.lifeMax = 2.4f;
    s.sizeStart = s.sizeEnd = 0.22f;
    s.aspect = 0.55f;
    s.colorStart = Color::White();
    s.colorEnd = Color::White().WithAlpha(0);
    s.SetPalette({{1.0f, 0.33f, 0.42f, 1}, {1.0f, 0.80f, 0.22f, 1}, {0.30f, 0.78f, 1.0f, 1},
                  {0.45f, 0.90f, 0.45f, 1}, {0.75f, 0.45f, 1.0f, 1}});
    s.spinMin = 90.0f;
    s.spinMax = 360.0f;
    s.tumble = true;
    s.shape = ParticleShape::Square;
    s.spawnRadius = 0.3f;
    return s;
}

ParticleSettings ParticleSettings::Trail(Color color) {
    ParticleSettings s;
    s.spreadDegrees = 180.0f;
    s.speedMin = 0.0f;
    s.speedMax = 0.3f;
    s.gravity = 0.0f;
    s.drag = 3.0f;
    s.lifeMin = s.lifeMax = 0.35f;
    s.sizeStart = 0.35f;
    s.sizeEnd = 0.05f;
    // Scales the caller's own alpha, so an already translucent colour starts fainter still: 0.5
    // becomes 0.35.
    s.colorStart = color.WithAlpha(color.a * 0.7f);
    s.colorEnd = color.WithAlpha(0);
    return s;
}

// The tint multiplies the blended colour, alpha included, so an opaque palette entry leaves the
// fade-out unchanged.
Color Particle::CurrentColor() const {
    Color c = Lerp(colorStart, colorEnd, T());
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

ParticleSystem::ParticleSystem(std::uint64_t seed, int capacity)
    : particles_(static_cast<std::size_t>(std::max(capacity, 1))), state_(seed) {}

float ParticleSystem::Random01() {
    // SplitMix64: tiny, fast, and the same on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the largest
    // result stays below 1 instead of rounding up to it.
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

Vec3 ParticleSystem::RandomDirection(Vec3 axis, float spreadDegrees) {
    Vec3 a = axis.Normalized();
    // A zero axis has no direction to normalise, so up stands in for it.
    if (a.SqrLength() < 0.5f) a = Vec3::Up();
    float cosMax = std::cos(std::clamp(spreadDegrees, 0.0f, 180.0f) * kDeg2Rad);
    // Uniform over the spherical cap around +y, then turned onto the axis.
    float cz = Lerp(1.0f, cosMax, Random01());
    float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
    float phi = Random01() * 2 * kPi;
    Vec3 local{sz * std::cos(phi), cz, sz * std::sin(phi)};
    // Up crossed with a nearly vertical axis is close to zero and would not normalise well, so
    // such an axis takes the right vector instead.
    Vec3 t = std::fabs(a.y) < 0.99f ? Cross(Vec3::Up(), a).Normalized() : Vec3::Right();
    Vec3 b = Cross(a, t);
    return t * local.x + a * local.y + b * local.z;
}

Vec3 ParticleSystem::RandomInBall(float radius) {
    if (radius <= 0) return {};
    Vec3 d = RandomDirection(Vec3::Up(), 180.0f);
    // Volume grows with the cube of the radius; without the cube root the particles would crowd
    // the centre. A draw of 0.125 lands at half the radius.
    return d * (radius * std::cbrt(Random01()));
}

int ParticleSystem::Emit(const ParticleSettings& s, Vec3 position, int count) {
    int made = 0;
    for (int i = 0; i < count && count_ < Capacity(); ++i, ++made) {
        // The slot may still hold a dead particle, so each field has to be assigned below; a field
        // added to Particle needs a line here as well.
        Particle& p = particles_[count_++];
        p.position = position + RandomInBall(s.spawnRadius);
        p.velocity = RandomDirection(s.direction, s.spreadDegrees) * Range(s.speedMin, s.speedMax);
        p.age = 0;
        p.life = std::max(Range(s.lifeMin, s.lifeMax), 1e-3f);
        p.angle = Random01() * 360.0f;
        p.spin = Range(s.spinMin, s.spinMax) * (Random01() < 0.5f ? -1.0f : 1.0f);
        p.doTumble = s.tumble;
        p.tumble = Random01() * 2 * kPi;
        p.tumbleRate = s.tumble ? Range(6.0f, 14.0f) : 0.0f;
        p.sizeStart = s.sizeStart;
        p.sizeEnd = s.sizeEnd;
        p.aspect = s.aspect;
        p.gravity = s.gravity;
        p.drag = s.drag;
        p.colorStart = s.colorStart;
        p.colorEnd = s.colorEnd;
        p.tint = s.paletteCount > 0 ? s.palette[static_cast<int>(Random01() * s.paletteCount) % s.paletteCount]
                                    : Color::White();
        p.shape = s.shape;
    }
    return made;
}

int ParticleSystem::EmitTrail(TrailState& trail, const ParticleSettings& settings, Vec3 position, float spacing) {
    if (!trail.started || spacing <= 0) {
        trail.started = true;
        trail.last = position;
        trail.carry = 0;
        return 0;
    }
    Vec3 delta = position - trail.last;
    float dist = delta.Length();
    int made = 0;
    // With spacing 1, carry 0.4 and a move of 2, particles land at 0.6 and 1.6, and the carry
    // becomes 2 - 1.6 = 0.4 again.
    float travelled = spacing - trail.carry;  // distance along the segment of the next particle
    while (travelled <= dist) {
        made += Emit(settings, trail.last + delta * (travelled / dist), 1);
        travelled += spacing;
    }
    trail.carry = dist - (travelled - spacing);
    trail.last = position;
    return made;
}

void ParticleSystem::Update(float dt) {
    if (dt <= 0) return;
    for (int i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The particle moved in from the end has not been updated yet, so i stays put and the
            // next pass handles it.
            p = particles_[--count_];  // order does not matter: drawn unsorted with no depth write
            continue;
        }
        p.velocity.y -= p.gravity * dt;
        // The clamp keeps a long step from reversing the motion: drag 3 with dt 0.5 would give a
        // factor of -0.5.
        p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        p.tumble += p.tumbleRate * dt;
        ++i;
    }
}

}  // namespace engine
