// A particle effect at its node: a one-shot burst, a confetti shower, or a trail that follows the node.
// Particles live in world space and advance with the scaled frame time (a paused game freezes them).
//   { "type": "ParticleEffect", "look": "Burst", "color": "#FF8CBF", "count": 40, "playOnAwake": true }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Roster.h"

namespace engine {

enum class ParticleLook : uint8_t { Burst, Confetti, Trail };

class ParticleEffect : public Component {
public:
    ParticleEffect();
    ~ParticleEffect() override;

    // Designer fields; zero keeps the look's own value.
    std::string look = "Burst";  // "Burst", "Confetti" or "Trail"
    Color color = Color::White();
    std::vector<Color> palette;  // confetti colours (up to 8); empty keeps the look's
    int count = 30;              // particles per Play (bursts and confetti)
    float speed = 0;             // scales the look's speed range to this mean
    float size = 0;              // starting quad edge, world units
    float lifetime = 0;          // mean seconds
    float spacing = 0.12f;       // trail: one particle per this much movement
    bool playOnAwake = true;     // plays whenever the node becomes active

    void Fields(FieldVisitor& v) override;

    // Bursts and confetti emit `count` at once; a trail starts following the node.
    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Stops and removes every particle.
    void Clear();
    // Emitting, or particles still alive (unsimulated: for as long as they would live).
    bool IsPlaying() const;
    bool IsEmitting() const { return emitting_; }

    ParticleLook Look();
    const ParticleSettings& Settings();
    const ParticleSystem& Particles() const { return particles_; }

    static const Roster<ParticleEffect>& All() { return roster_; }

    // With nothing to draw them (headless runs) particles are not made or moved; plays still last as
    // long as their particles would. They have their own random streams, so the game's is untouched.
    static void SetSimulated(bool simulated) { simulated_ = simulated; }
    static bool Simulated() { return simulated_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Prepare();

    ParticleSystem particles_;
    ParticleSettings settings_;
    uint64_t seed_;
    TrailState trail_;
    ParticleLook look_ = ParticleLook::Burst;
    bool prepared_ = false;
    bool emitting_ = false;
    double quietAt_ = 0;  // unsimulated: scaled time when the last play's particles would be gone
    static Roster<ParticleEffect> roster_;
    static inline bool simulated_ = true;
};

}  // namespace engine
