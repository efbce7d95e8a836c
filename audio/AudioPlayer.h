// A scene audio source (registered as "AudioSource"): one voice of the process device, routed to a
// mixer group by name. Sound-system templates hold one each.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

class AudioPlayer : public engine::Component {
public:
    // Designer fields.
    std::string output = "Master";  // mixer group: "Master", "Music", "SFX", "Ambience"
    std::string clip;               // asset path played by playOnAwake ("Sounds/BGM.wav")
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;

    void Fields(engine::FieldVisitor& v) override;

    // The voice; made on first use so a source built in code can be driven before its hooks run.
    engine::AudioSource& Source();

    void SetClip(engine::AudioClip c) { Source().SetClip(std::move(c)); }
    const engine::AudioClip& Clip() { return Source().Clip(); }
    void SetLoop(bool l) { Source().SetLoop(l); }
    bool Loop() { return Source().Loop(); }
    bool Play() { return Source().Play(); }
    void Stop() { Source().Stop(); }
    bool IsPlaying() { return Source().IsPlaying(); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::unique_ptr<engine::AudioSource> source_;
};
