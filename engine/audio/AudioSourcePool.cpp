/*
 * Acquire returns an idle source without starting it, so a second Acquire before the caller has
 * called Play gives the same source again.
 */
#include "engine/audio/AudioSourcePool.h"

namespace engine {

AudioSource& AudioSourcePool::Add() {
    sources_.push_back(std::make_unique<AudioSource>(*device_, group_));
    return *sources_.back();
}

AudioSource& AudioSourcePool::Acquire() {
    for (auto& s : sources_)
        if (!s->IsPlaying()) return *s;
    return Add();
}

void AudioSourcePool::Reserve(int count) {
    while (Size() < count) Add();
}

void AudioSourcePool::StopAll() {
    for (auto& s : sources_) s->Stop();
}

}  // namespace engine
