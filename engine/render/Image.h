// CPU-side RGBA8 images: decode, encode, flip. No GL here so tests and tools can use it headless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Rows top-down, 4 bytes per pixel, tightly packed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool Empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    // The pixel at (x, y), y counted from the top; no bounds check beyond an assert-free clamp.
    const std::uint8_t* Pixel(int x, int y) const;
};

// Decodes any format stb_image reads (PNG, JPEG, ...) to RGBA8. Logs "[Render]" and returns nothing on failure.
std::optional<Image> LoadImageFile(const std::string& path);
std::optional<Image> LoadImageMemory(const void* bytes, std::size_t size);

// Writes a PNG. Logs "[Render]" and returns false on failure.
bool SavePng(const Image& image, const std::string& path);

// Swaps rows in place: GL reads bottom-up, images are top-down.
void FlipRows(std::uint8_t* pixels, int width, int height, int bytesPerPixel);

}  // namespace engine
