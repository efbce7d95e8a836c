/*
 * Plays particle bursts, confetti and trails from designer fields. Prepare() turns the fields into
 * settings and a particle store once, and runs again only after Fields() has read new values.
 * Play() then emits at the node, and Update() ages the particles and extends a running trail. With
 * simulation off nothing is emitted, and IsPlaying() goes by the emitting flag and an end time
 * instead.
 */
#include "engine/scene/ParticleEffect.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Each effect gets its own seed so two bursts side by side do not scatter identically.
uint64_t NextSeed() {
    static uint64_t counter = 0;
    // The product wraps modulo 2^64, and because the multiplier is odd, different counter values
    // give different seeds.
    return 0x9E3779B97F4A7C15ull * ++counter;
}
constexpr int kTrailCapacity = 256;
}  // namespace

Roster<ParticleEffect> ParticleEffect::roster_;

// A one-particle store stands in until Prepare() knows the look and count; that is also where
// seed_ is put to use.
ParticleEffect::ParticleEffect() : particles_(1, 1), seed_(NextSeed()) {}
ParticleEffect::~ParticleEffect() { roster_.Remove(this); }

void ParticleEffect::Fields(FieldVisitor& v) {
    v.Field("look", look);
    v.Field("color", color);
    v.Field("palette", palette);
    v.Field("count", count);
    v.Field("speed", speed);
    v.Field("size", size);
    v.Field("lifetime", lifetime);
    v.Field("spacing", spacing);
    v.Field("playOnAwake", playOnAwake);
    if (v.Reading()) prepared_ = false;
}

void ParticleEffect::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (look == "Burst") look_ = ParticleLook::Burst;
    else if (look == "Confetti") look_ = ParticleLook::Confetti;
    else if (look == "Trail") look_ = ParticleLook::Trail;
    else {
        log::Warning("[Scene]", "unknown particle look '" + look + "' on '" + GetNode()->Name() + "': using Burst");
        look_ = ParticleLook::Burst;
    }
    switch (look_) {
        case ParticleLook::Burst: settings_ = ParticleSettings::Burst(color); break;
        case ParticleLook::Trail: settings_ = ParticleSettings::Trail(color); break;
        case ParticleLook::Confetti:
            settings_ = ParticleSettings::Confetti();
            // White is the field's default, so it means the look keeps its own colours. Any other
            // colour fades to itself at zero alpha.
            if (color != Color::White()) {
                settings_.colorStart = color;
                settings_.colorEnd = color.WithAlpha(0);
            }
            break;
    }
    // Room for two overlapping plays; sized once here so playing never allocates.
    int capacity = look_ == ParticleLook::Trail ? kTrailCapacity : std::max(16, 2 * count);
    // A new store drops live particles and restarts the random stream, so it is made only when the
    // capacity differs. A count of 30 needs 60; a count of 5 gets the minimum of 16.
    if (particles_.Capacity() != capacity) particles_ = ParticleSystem(seed_, capacity);
    if (!palette.empty()) {
        // Colours beyond the settings' fixed array are ignored.
        settings_.paletteCount = int(std::min(palette.size(), settings_.palette.size()));
        std::copy_n(palette.begin(), settings_.paletteCount, settings_.palette.begin());
    }
    if (speed > 0) {
        float mean = 0.5f * (settings_.speedMin + settings_.speedMax);
        // Scaling keeps the spread: a range of 2 to 4 has mean 3, so a speed of 6 gives k = 2 and
        // a range of 4 to 8. With a mean of zero there is nothing to scale, and speed becomes the
        // maximum.
        float k = mean > 0 ? speed / mean : 1.0f;
        settings_.speedMin *= k;
        settings_.speedMax = mean > 0 ? settings_.speedMax * k : speed;
    }
    if (size > 0) {
        // The end size keeps its ratio to the start: 0.2 shrinking to 0.1 with size 0.4 becomes
        // 0.4 shrinking to 0.2.
        float k = settings_.sizeStart > 0 ? size / settings_.sizeStart : 1.0f;
        settings_.sizeStart = size;
        settings_.sizeEnd *= k;
    }
    if (lifetime > 0) {
        float mean = 0.5f * (settings_.lifeMin + settings_.lifeMax);
        float k = lifetime / mean;
        settings_.lifeMin *= k;
        settings_.lifeMax *= k;
    }
}

ParticleLook ParticleEffect::Look() {
    Prepare();
    return look_;
}

const ParticleSettings& ParticleEffect::Settings() {
    Prepare();
    return settings_;
}

bool ParticleEffect::IsPlaying() const {
    if (emitting_ || particles_.Count() > 0) return true;
    return !simulated_ && GetWorld().GetTime().time < quietAt_;
}

void ParticleEffect::Play() {
    if (!IsActiveAndEnabled()) return;
    Prepare();
    if (!simulated_) {
        // A trail lasts until stopped, while the others last as long as their longest-lived
        // particle could.
        if (look_ == ParticleLook::Trail) emitting_ = true;
        else quietAt_ = GetWorld().GetTime().time + settings_.lifeMax;
        return;
    }
    Node* node = GetNode();
    if (look_ == ParticleLook::Trail) {
        emitting_ = true;
        trail_.Reset();
        particles_.EmitTrail(trail_, settings_, node->Position(), spacing);
        return;
    }
    // Turned in a copy, since rotating settings_ itself would add the node's rotation again on
    // every play.
    ParticleSettings s = settings_;
    s.direction = node->Rotation() * settings_.direction;  // a turned node aims its shower
    particles_.Emit(s, node->Position(), std::max(0, count));
}

// An unsimulated burst still counts as playing until quietAt_, just as real particles would live
// on.
void ParticleEffect::Stop() { emitting_ = false; }

void ParticleEffect::Clear() {
    emitting_ = false;
    quietAt_ = 0;
    particles_.Clear();
    trail_.Reset();
}

void ParticleEffect::OnEnable() {
    roster_.Add(this);
    if (playOnAwake) Play();
}

// Clearing here means an effect that is enabled again starts empty.
void ParticleEffect::OnDisable() {
    Clear();
    roster_.Remove(this);
}

void ParticleEffect::OnDestroy() { roster_.Remove(this); }

void ParticleEffect::Update() {
    if (!simulated_) return;
    float dt = GetWorld().GetTime().deltaTime;
    // Older particles advance before the trail adds new ones, so this step does not age the
    // newcomers.
    if (particles_.Count() > 0) particles_.Update(dt);
    if (emitting_ && look_ == ParticleLook::Trail)
        particles_.EmitTrail(trail_, settings_, GetNode()->Position(), spacing);
}

}  // namespace engine
