#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>

namespace engine {

// Safe after the device has closed: SDL_mixer then has no channels left to detach the chunk from.
AudioClip::Data::~Data() {
    if (chunk) Mix_FreeChunk(chunk);
}

const std::string& AudioClip::Path() const {
    static const std::string kNone;
    return data_ ? data_->path : kNone;
}

}  // namespace engine
