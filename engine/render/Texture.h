// A GL texture: RGBA8 sprites and pictures, or a single-channel R8 page (glyph coverage) updated in parts.
// Row 0 of the data is the top of the image; uv (0, 0) is its top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Image.h"

namespace engine {

enum class TextureFormat { Rgba8, R8 };

struct TextureOptions {
    bool linear = true;   // bilinear filtering; false gives crisp nearest pixels
    bool mipmaps = true;  // for sprites drawn smaller than their size
    bool repeat = false;  // wrap instead of clamping at the edges
};

class Texture {
public:
    static Texture FromRgba(int width, int height, const std::uint8_t* rgba, TextureOptions options = {});
    static Texture FromImage(const Image& image, TextureOptions options = {});
    // A missing or broken file logs "[Render]" and gives the 1x1 white texture, so tints still show.
    static Texture FromFile(const std::string& path, TextureOptions options = {});
    static Texture FromEncoded(const void* bytes, std::size_t size, TextureOptions options = {});
    // A blank single-channel page for glyphs; filled by UpdateR8.
    static Texture CreateR8(int width, int height, bool linear = true);
    static Texture White();

    Texture() = default;
    ~Texture();
    Texture(Texture&& o) noexcept;
    Texture& operator=(Texture&& o) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Writes a w x h block at (x, y) (top-left origin) of an R8 page; `stride` is bytes per source row
    // (0 = w). Refuses blocks outside the page or on an RGBA texture.
    bool UpdateR8(int x, int y, int w, int h, const std::uint8_t* data, int stride = 0);
    // Same for RGBA textures (4 bytes per pixel); mipmaps are rebuilt when the texture has them.
    bool UpdateRgba(int x, int y, int w, int h, const std::uint8_t* rgba, int stride = 0);

    bool Valid() const { return id_ != 0; }
    unsigned Id() const { return id_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFormat Format() const { return format_; }

private:
    unsigned id_ = 0;
    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::Rgba8;
    bool mipmaps_ = false;
};

using TexturePtr = std::shared_ptr<const Texture>;
inline TexturePtr Share(Texture&& t) { return std::make_shared<const Texture>(std::move(t)); }

}  // namespace engine
