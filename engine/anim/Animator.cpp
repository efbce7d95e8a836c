/*
 * Plays one keyframed clip at a time on a node. Prepare sorts and repairs a clip, Play selects it
 * and shows its first pose, and Update moves the time on, samples the tracks and fires the events
 * passed. Sampling and events call into the node's components, which may start or stop play in
 * turn; generation_ changes whenever that happens, and the loops compare it after such calls and
 * give up if it moved.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

namespace {

constexpr int kMaxWrapsPerUpdate = 16;  // a long stall on a short looping clip must not spin
// Frame times are floats: five steps of 0.02 s must reach 0.1 s.
constexpr float kTimeEpsilon = 1e-5f;

std::string Where(const Component& c) {
    const Node* n = c.GetNode();
    return n ? n->Name() : std::string("?");
}

// Smooth easing is flat at both ends: 0.25 gives 0.0625 * 2.5 = 0.15625, while 0.5 stays 0.5.
float Ease(float u, bool smooth) {
    u = Clamp01(u);
    return smooth ? u * u * (3 - 2 * u) : u;
}

// Needs at least one key and times in ascending order. Outside the keys the nearest end value
// holds.
template <class Key, class V>
V SampleKeys(const std::vector<Key>& keys, float t, bool smooth) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The early returns ensure a key on both sides. With keys at 0, 0.1 and 0.4, t = 0.25 lies
    // between the last two, so u is 0.5.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    float u = span > 0 ? (t - lo->time) / span : 1.0f;
    return Lerp(lo->value, hi->value, Ease(u, smooth));
}

}  // namespace

void Animator::Fields(FieldVisitor& v) {
    v.Field("clips", clips_);
    v.Field("useUnscaledTime", useUnscaledTime_);
    v.Field("playOnStart", playOnStart_);
    // The visit may have replaced the clips, so the next Awake or Play prepares them again.
    prepared_ = false;
}

void Animator::Prepare(AnimationClip& clip) const {
    if (clip.name.empty()) log::Warning("[Animator]", Where(*this) + ": a clip has no name and cannot be played");
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    float last = 0;
    for (auto& tr : clip.tracks) {
        if (tr.interpolation != "linear" && tr.interpolation != "smooth") {
            log::Warning("[Animator]", Where(*this) + ": clip " + clip.name + " track " + tr.property +
                                           ": unknown interpolation '" + tr.interpolation + "'; linear used");
            tr.interpolation = "linear";
        }
        // Stable, so keys sharing a time keep their listed order and can form a jump in value.
        std::stable_sort(tr.keys.begin(), tr.keys.end(), byTime);
        std::stable_sort(tr.vectorKeys.begin(), tr.vectorKeys.end(), byTime);
        if (!tr.keys.empty()) last = std::max(last, tr.keys.back().time);
        if (!tr.vectorKeys.empty()) last = std::max(last, tr.vectorKeys.back().time);
    }
    std::stable_sort(clip.events.begin(), clip.events.end(), byTime);
    if (!clip.events.empty()) last = std::max(last, clip.events.back().time);
    // Last key at 0.25 and last event at 0.4 give an unset duration of 0.4.
    if (clip.duration <= 0) clip.duration = last;
    for (auto& e : clip.events) {
        // Events outside the clip would never be reached. Clamping keeps them in sorted order,
        // which FireEvents relies on.
        if (e.time < 0) e.time = 0;
        if (e.time > clip.duration) {
            log::Warning("[Animator]", Where(*this) + ": clip " + clip.name + " event " + e.name +
                                           " lies past the clip's end; moved to the end");
            e.time = clip.duration;
        }
    }
}

void Animator::AddClip(AnimationClip clip) {
    // A later Awake may prepare this clip again, which changes nothing more.
    Prepare(clip);
    clips_.push_back(std::move(clip));
}

void Animator::Awake() {
    if (prepared_) return;
    for (auto& c : clips_) Prepare(c);
    prepared_ = true;
}

void Animator::Start() {
    // A clip already started by code takes precedence over the designer's choice.
    if (!playOnStart_.empty() && !IsPlaying()) Play(playOnStart_);
}

int Animator::Find(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return int(i);
    return -1;
}

std::string_view Animator::CurrentClip() const {
    // The view refers to the clip's own name, so copy it before adding clips.
    return current_ >= 0 ? std::string_view(clips_[size_t(current_)].name) : std::string_view();
}

void Animator::SetTrigger(std::string_view name) { Play(name); }

void Animator::Play(std::string_view name) {
    if (!prepared_) Awake();
    int index = Find(name);
    if (index < 0) {
        log::Warning("[Animator]", Where(*this) + ": no clip named '" + std::string(name) + "'; nothing played");
        return;
    }
    current_ = index;
    time_ = 0;
    firstUpdate_ = true;
    // Raised before sampling, so loops still running for the previous clip stop while the new pose
    // is applied.
    ++generation_;
    // The first pose shows at once; the events wait for the first update.
    Sample(index, 0);
}

void Animator::Stop() {
    // The node keeps the pose it last had.
    current_ = -1;
    time_ = 0;
    ++generation_;
}

void Animator::Sample(int clipIndex, float t) {
    Node* node = GetNode();
    const unsigned gen = generation_;
    // Indices throughout: a handler may add clips or components.
    for (size_t k = 0; size_t(clipIndex) < clips_.size() && k < clips_[size_t(clipIndex)].tracks.size(); ++k) {
        const AnimationTrack& tr = clips_[size_t(clipIndex)].tracks[k];
        const bool smooth = tr.interpolation == "smooth";
        if (tr.IsNodeTrack()) {
            if (tr.vectorKeys.empty()) continue;
            Vec3 v = SampleKeys<AnimationVectorKey, Vec3>(tr.vectorKeys, t, smooth);
            if (tr.property == "position")
                node->SetLocalPosition(v);
            else if (tr.property == "scale")
                node->SetLocalScale(v);
            else
                node->SetLocalEulerAngles(v);
        } else {
            if (tr.keys.empty()) continue;
            float v = SampleKeys<AnimationKey, float>(tr.keys, t, smooth);
            // Copied because a handler that adds clips can move the track that tr refers to.
            std::string property = tr.property;
            auto& comps = node->Components();
            for (size_t i = 0; i < comps.size(); ++i) {
                if (!comps[i]->IsAlive()) continue;
                comps[i]->OnAnimatedValue(property, v);
                // Going on would write the old clip's values over the pose of the new one.
                if (!IsAlive() || gen != generation_) return;
            }
        }
    }
}

bool Animator::FireEvents(int clipIndex, float from, float to, bool inclusive) {
    const unsigned gen = generation_;
    for (size_t e = 0; size_t(clipIndex) < clips_.size() && e < clips_[size_t(clipIndex)].events.size(); ++e) {
        const AnimationEventKey& ev = clips_[size_t(clipIndex)].events[e];
        if (ev.time > to) break;
        // Leaving out the start keeps an event on a frame boundary from firing twice: at 0.1 it
        // fires in the step 0 to 0.1, not in 0.1 to 0.2.
        if (ev.time < from || (!inclusive && ev.time == from)) continue;
        std::string name = ev.name;
        auto& comps = GetNode()->Components();
        for (size_t i = 0; i < comps.size(); ++i) {
            if (!comps[i]->IsAlive()) continue;
            comps[i]->OnAnimationEvent(name);
            if (!IsAlive() || gen != generation_) return false;
        }
    }
    return true;
}

void Animator::Update() {
    if (current_ < 0) return;
    const Time& clock = GetWorld().GetTime();
    const float dt = useUnscaledTime_ ? clock.unscaledDeltaTime : clock.deltaTime;
    const unsigned gen = generation_;
    const int clip = current_;
    const float duration = clips_[size_t(clip)].duration;
    const bool inclusive = firstUpdate_;
    // Cleared before any handler runs, since a handler calling Play sets it again for the new
    // clip.
    firstUpdate_ = false;

    float from = time_;
    float to = time_ + dt;
    // A looping clip of zero length cannot wrap and takes the path below, ending at once.
    if (clips_[size_t(clip)].loop && duration > 0) {
        int wraps = 0;
        // Duration 0.5, time 0.4 and a step of 0.7 make 1.1: the first wrap fires (0.4, 0.5] and
        // leaves 0.6, the second fires [0, 0.5] and leaves 0.1. The pose at 0.1 and the events in
        // [0, 0.1] follow.
        while (to >= duration - kTimeEpsilon && wraps < kMaxWrapsPerUpdate) {
            if (!FireEvents(clip, from, duration, inclusive || wraps > 0)) return;
            // The tolerance allows a wrap just short of the end, which would otherwise give a
            // negative time.
            to = std::max(0.0f, to - duration);
            from = 0;
            ++wraps;
        }
        // Time left over after the wrap limit is dropped.
        if (to >= duration) to = 0;
        time_ = to;
        Sample(clip, time_);
        if (!IsAlive() || gen != generation_) return;
        FireEvents(clip, from, to, inclusive || wraps > 0);
        return;
    }

    const bool ends = to >= duration - kTimeEpsilon;
    // Snapping to the exact end lets the last key and the end events be reached despite rounding.
    if (ends) to = duration;
    time_ = to;
    Sample(clip, time_);
    if (!IsAlive() || gen != generation_) return;
    if (!FireEvents(clip, from, to, inclusive)) return;  // a handler started or stopped play
    // Runs after the events, so handlers of the last one still see the clip as playing. Unlike
    // Stop, time_ keeps the end time.
    if (ends) {
        current_ = -1;
        ++generation_;
    }
}

}  // namespace engine
