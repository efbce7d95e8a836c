// A decoded sound held by the device's clip cache. Handles are cheap to copy and never dangle.
#pragma once

#include <memory>
#include <string>

struct Mix_Chunk;

namespace engine {

class AudioClip {
public:
    // The decoded samples, in the device's output format. Freed with the last handle.
    struct Data {
        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data();
        Mix_Chunk* chunk = nullptr;
        std::string path;     // as asked for
        double seconds = 0.0;
        unsigned device = 0;  // which opening of the device decoded it
    };

    // Empty: nothing plays from it.
    AudioClip() = default;
    explicit AudioClip(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    bool IsEmpty() const { return data_ == nullptr || data_->chunk == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }

    // Length in seconds; 0 when empty.
    double Seconds() const { return IsEmpty() ? 0.0 : data_->seconds; }
    // The asset path the clip was loaded from; empty when empty.
    const std::string& Path() const;
    Mix_Chunk* Native() const { return IsEmpty() ? nullptr : data_->chunk; }
    unsigned DeviceGeneration() const { return data_ ? data_->device : 0; }

    // Same cached clip.
    friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.Native() == b.Native(); }

private:
    std::shared_ptr<const Data> data_;
};

}  // namespace engine
