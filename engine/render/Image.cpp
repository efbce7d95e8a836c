/*
 * Moves RGBA8 images between encoded files or memory and a byte vector. Both loaders ask stb_image
 * for four channels and hand its buffer to FromStb, which does the checks, the copy and the
 * freeing. SavePng goes the other way, and FlipRows works on raw pixels without an Image.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

const std::uint8_t* Image::Pixel(int x, int y) const {
    // The inner max keeps the clamp's upper bound from going below zero. In a 4-pixel-wide image,
    // x = 9 reads column 3. An empty image has no pixel behind the returned pointer.
    x = std::clamp(x, 0, std::max(width - 1, 0));
    y = std::clamp(y, 0, std::max(height - 1, 0));
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
}

namespace {
// Takes ownership of `data` and frees it on success and failure alike.
std::optional<Image> FromStb(stbi_uc* data, int w, int h, const std::string& what) {
    if (!data || w <= 0 || h <= 0) {
        const char* why = stbi_failure_reason();
        log::Error("[Render]", "cannot decode image " + what + ": " + (why ? why : "unknown error"));
        if (data) stbi_image_free(data);
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    // Widening before multiplying keeps large images from overflowing int.
    img.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return img;
}
}  // namespace

std::optional<Image> LoadImageFile(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The last argument forces four channels, which FromStb's byte count relies on; `n` receives
    // the source's own channel count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    return FromStb(data, w, h, "'" + path + "'");
}

std::optional<Image> LoadImageMemory(const void* bytes, std::size_t size) {
    // The decoder takes its length as an int, so anything above the largest int is refused before
    // the cast.
    if (!bytes || size == 0 || size > 0x7fffffff) {
        log::Error("[Render]", "cannot decode image from memory: empty or oversized buffer");
        return std::nullopt;
    }
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &n, 4);
    return FromStb(data, w, h, "from memory");
}

bool SavePng(const Image& image, const std::string& path) {
    // The encoder trusts the dimensions, so a buffer shorter than they imply would be read past
    // its end.
    if (image.Empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        log::Error("[Render]", "cannot write '" + path + "': empty image");
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        log::Error("[Render]", "cannot write '" + path + "'");
        return false;
    }
    return true;
}

void FlipRows(std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
    if (!pixels || width <= 0 || height <= 1) return;
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<std::uint8_t> tmp(stride);
    // Stops at the middle: with height 5, rows 0 and 4 then 1 and 3 swap, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels + y * stride;
        std::uint8_t* b = pixels + (height - 1 - y) * stride;
        std::memcpy(tmp.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp.data(), stride);
    }
}

}  // namespace engine
