/*
 * Creates, fills and partly updates 2D GL textures, each owned by one movable object. Files and
 * encoded bytes are decoded to an Image and pass through FromImage to FromRgba, which uploads
 * level 0, sets sampling and adds the mip chain if asked; bad input ends in the white texture
 * instead of an error. Glyph pages take their own path through CreateR8 and UpdateR8. Creating or
 * updating leaves the texture bound on the active unit, and the calls need a current GL context.
 */
#include "engine/render/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Works on the texture bound at the time. A mipmap filter is picked only when a chain will exist,
// since a texture with missing levels is incomplete and does not sample properly.
void ApplySampling(bool linear, bool mipmaps, bool repeat) {
    GLint minF = linear ? (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
// The whole mip chain by 2x2 averaging on the CPU, uploaded level by level. glGenerateMipmap on a
// software renderer compiles a blit shader first, which costs tens of milliseconds at start-up.
void UploadMipChain(int width, int height, const std::uint8_t* rgba) {
    // Level 0 is read where it lies; the smaller levels take turns in two buffers.
    std::vector<std::uint8_t> odd, even;
    const std::uint8_t* prev = rgba;
    int w = width, h = height;
    // Halves each side until both are 1: an 8x2 image gives levels of 4x1, 2x1 and 1x1. A 1x1
    // image skips the loop, as level 0 is already its whole chain.
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        // `prev` points into the other buffer, so this resize can't invalidate the pixels being
        // read.
        std::vector<std::uint8_t>& next = level % 2 ? odd : even;
        next.resize(size_t(nw) * size_t(nh) * 4);
        for (int y = 0; y < nh; ++y) {
            // The clamp matters once a side has shrunk to 1: with h = 1 both rows are row 0, so a
            // 4x1 level averages pairs along x only.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const std::uint8_t* a = &prev[(size_t(y0) * size_t(w) + size_t(x0)) * 4];
                const std::uint8_t* b = &prev[(size_t(y0) * size_t(w) + size_t(x1)) * 4];
                const std::uint8_t* c = &prev[(size_t(y1) * size_t(w) + size_t(x0)) * 4];
                const std::uint8_t* d = &prev[(size_t(y1) * size_t(w) + size_t(x1)) * 4];
                std::uint8_t* o = &next[(size_t(y) * size_t(nw) + size_t(x)) * 4];
                // Adding 2 rounds to nearest: 0, 0, 1, 1 gives (2 + 2) / 4 = 1, not 0. The sum is
                // done in int, so four 255s don't overflow and give 255 again.
                for (int k = 0; k < 4; ++k) o[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        prev = next.data();
        w = nw;
        h = nh;
    }
}

}  // namespace

Texture Texture::FromRgba(int width, int height, const std::uint8_t* rgba, TextureOptions options) {
    // White() calls back into this function with a valid 1x1 block, so the fallback can't recurse
    // further.
    if (width <= 0 || height <= 0 || !rgba) {
        log::Error("[Render]", "texture with no pixels, using white");
        return White();
    }
    Texture t;
    t.width_ = width;
    t.height_ = height;
    t.format_ = TextureFormat::Rgba8;
    t.mipmaps_ = options.mipmaps;
    glGenTextures(1, &t.id_);
    glBindTexture(GL_TEXTURE_2D, t.id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    ApplySampling(options.linear, options.mipmaps, options.repeat);
    if (options.mipmaps) UploadMipChain(width, height, rgba);
    return t;
}

Texture Texture::FromImage(const Image& image, TextureOptions options) {
    // An image without pixels becomes a null pointer, which FromRgba answers with white.
    return FromRgba(image.width, image.height, image.rgba.empty() ? nullptr : image.rgba.data(), options);
}

Texture Texture::FromFile(const std::string& path, TextureOptions options) {
    auto img = LoadImageFile(path);
    if (!img) {
        log::Warning("[Render]", "texture '" + path + "' missing, using white");
        return White();
    }
    return FromImage(*img, options);
}

Texture Texture::FromEncoded(const void* bytes, std::size_t size, TextureOptions options) {
    auto img = LoadImageMemory(bytes, size);
    if (!img) return White();
    return FromImage(*img, options);
}

Texture Texture::CreateR8(int width, int height, bool linear) {
    if (width <= 0 || height <= 0) {
        log::Error("[Render]", "glyph page of size 0 requested, using 1x1");
        width = height = 1;
    }
    Texture t;
    t.width_ = width;
    t.height_ = height;
    t.format_ = TextureFormat::R8;
    // Uploading explicit zeros makes the page blank; a null pointer would leave its contents
    // undefined.
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * height, 0);
    glGenTextures(1, &t.id_);
    glBindTexture(GL_TEXTURE_2D, t.id_);
    // GL by default expects rows to start on 4-byte boundaries. A 5-pixel R8 row would then be
    // read as 8 bytes apart, skewing the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
    ApplySampling(linear, false, false);
    return t;
}

Texture Texture::White() {
    const std::uint8_t px[4] = {255, 255, 255, 255};
    // Linear, no mipmaps, repeating: every uv reads white, so the result is just the tint.
    return FromRgba(1, 1, px, {true, false, true});
}

Texture::~Texture() {
    if (id_) glDeleteTextures(1, &id_);
}

// The source keeps its size and format but holds id 0, so it reports invalid and deletes nothing.
Texture::Texture(Texture&& o) noexcept
    : id_(std::exchange(o.id_, 0)), width_(o.width_), height_(o.height_), format_(o.format_), mipmaps_(o.mipmaps_) {}

Texture& Texture::operator=(Texture&& o) noexcept {
    if (this != &o) {
        if (id_) glDeleteTextures(1, &id_);
        id_ = std::exchange(o.id_, 0);
        width_ = o.width_;
        height_ = o.height_;
        format_ = o.format_;
        mipmaps_ = o.mipmaps_;
    }
    return *this;
}

bool Texture::UpdateR8(int x, int y, int w, int h, const std::uint8_t* data, int stride) {
    // The block must fit entirely: on a 512-wide page, x = 500 with w = 12 is accepted and w = 13
    // is refused, with nothing written.
    if (!id_ || format_ != TextureFormat::R8 || !data || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ ||
        y + h > height_) {
        log::Warning("[Render]", "glyph page update refused (outside the page or wrong format)");
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length counts pixels, which for R8 equals bytes; 0 means rows are w pixels long.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride > 0 ? stride : 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, data);
    // Unpack state belongs to the context, so a leftover row length would distort later uploads
    // elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
}

bool Texture::UpdateRgba(int x, int y, int w, int h, const std::uint8_t* rgba, int stride) {
    if (!id_ || format_ != TextureFormat::Rgba8 || !rgba || w <= 0 || h <= 0 || x < 0 || y < 0 ||
        x + w > width_ || y + h > height_) {
        log::Warning("[Render]", "texture update refused (outside the texture or wrong format)");
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The stride is in bytes but GL wants pixels: 400 bytes become a row length of 100.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride > 0 ? stride / 4 : 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL rebuilds the chain from the stored level 0, because UploadMipChain needs the whole image
    // and only a block is at hand.
    if (mipmaps_) glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

}  // namespace engine
