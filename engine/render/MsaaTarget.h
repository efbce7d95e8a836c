// A multisampled colour and depth buffer the frame is drawn into, then resolved into the window's own
// framebuffer. Drawing through it (rather than asking the window for a multisampled framebuffer) lets
// the sample count change while the game runs.
#pragma once

namespace engine {

class MsaaTarget {
public:
    MsaaTarget() = default;
    ~MsaaTarget();
    MsaaTarget(const MsaaTarget&) = delete;
    MsaaTarget& operator=(const MsaaTarget&) = delete;

    // Binds the buffer for this frame, (re)made at this size and sample count; with 0 samples (or when
    // the driver refuses) frees it and leaves the window's framebuffer bound. True when bound.
    bool Begin(int width, int height, int samples);
    // Resolves into framebuffer 0 and binds it; nothing when Begin did not bind.
    void Resolve();
    int Samples() const { return samples_; }

private:
    void Release();
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    bool bound_ = false, failed_ = false;
};

}  // namespace engine
