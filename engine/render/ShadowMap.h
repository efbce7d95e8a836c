// The depth render target the sun draws into; sampled with hardware comparison for soft edges.
#pragma once

namespace engine {

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Square depth map of `size` texels; false (and a log line) when the framebuffer is incomplete.
    bool Create(int size);
    bool Valid() const { return fbo_ != 0; }
    int Size() const { return size_; }
    unsigned DepthTexture() const { return depth_; }

    // Binds the target and clears it; End rebinds the screen.
    void Begin() const;
    static void End();

private:
    void Release();
    unsigned fbo_ = 0, depth_ = 0;
    int size_ = 0;
};

}  // namespace engine
