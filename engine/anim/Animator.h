// Named animation clips on a node: keyframed local position, scale and rotation (Euler degrees),
// named float values handed to every component of the node (OnAnimatedValue), and named events at
// times (OnAnimationEvent). Clips are designer fields:
//   { "type": "Animator", "useUnscaledTime": true, "playOnStart": "Idle",
//     "clips": [ { "name": "Show", "duration": 0.25, "loop": false,
//                  "tracks": [ { "property": "scale", "interpolation": "smooth",
//                                "keys": [ { "time": 0, "value": [0.8, 0.8, 0.8] },
//                                          { "time": 0.25, "value": [1, 1, 1] } ] },
//                              { "property": "alpha", "keys": [ { "time": 0, "value": 0 }, ... ] } ],
//                  "events": [ { "time": 0, "name": "OnStartPlayingAnimShow" },
//                              { "time": 0.25, "name": "OnEndPlayingAnimShow" } ] } ] }
// Events at time 0 fire on the first update after the clip starts; an event at the end of a
// clip that does not loop fires exactly once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace engine {

struct AnimationKey {
    float time = 0;
    float value = 0;
    void Fields(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("value", value);
    }
};

struct AnimationVectorKey {
    float time = 0;
    Vec3 value;
    void Fields(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("value", value);
    }
};

struct AnimationTrack {
    // "position", "scale", "rotation" move the node; any other name is a float value.
    std::string property;
    // "linear" or "smooth" (eases in and out between keys).
    std::string interpolation = "linear";
    std::vector<AnimationKey> keys;              // float tracks
    std::vector<AnimationVectorKey> vectorKeys;  // node tracks (read from "keys" too)

    bool IsNodeTrack() const { return property == "position" || property == "scale" || property == "rotation"; }
    void Fields(FieldVisitor& v) {
        v.Field("property", property);
        v.Field("interpolation", interpolation);
        if (IsNodeTrack())
            v.Field("keys", vectorKeys);
        else
            v.Field("keys", keys);
    }
};

struct AnimationEventKey {
    float time = 0;
    std::string name;
    void Fields(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("name", name);
    }
};

struct AnimationClip {
    std::string name;
    float duration = 0;  // 0: the time of the last key or event
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEventKey> events;
    void Fields(FieldVisitor& v) {
        v.Field("name", name);
        v.Field("duration", duration);
        v.Field("loop", loop);
        v.Field("tracks", tracks);
        v.Field("events", events);
    }
};

class Animator : public Component {
public:
    void Fields(FieldVisitor& v) override;

    // Starts the clip of that name from its beginning; an unknown name logs and changes nothing.
    void SetTrigger(std::string_view name);
    void Play(std::string_view name);
    void Stop();
    bool IsPlaying() const { return current_ >= 0; }
    bool HasClip(std::string_view name) const { return Find(name) >= 0; }
    // Name of the clip playing, empty when none.
    std::string_view CurrentClip() const;
    float CurrentTime() const { return time_; }

    // Clips made in code; checked like the designer's.
    void AddClip(AnimationClip clip);
    const std::vector<AnimationClip>& Clips() const { return clips_; }

    bool UsesUnscaledTime() const { return useUnscaledTime_; }
    void SetUseUnscaledTime(bool on) { useUnscaledTime_ = on; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    int Find(std::string_view name) const;
    void Prepare(AnimationClip& clip) const;
    void Sample(int clipIndex, float t);
    // Fires the events in [from, to] (or (from, to] when not inclusive); false when play changed.
    bool FireEvents(int clipIndex, float from, float to, bool inclusive);

    std::vector<AnimationClip> clips_;
    std::string playOnStart_;
    bool useUnscaledTime_ = false;
    bool prepared_ = false;

    int current_ = -1;
    float time_ = 0;
    bool firstUpdate_ = false;
    unsigned generation_ = 0;  // bumped on every start or stop, so a handler that restarts play is noticed
};

}  // namespace engine
