// The application icon in every hicolor size: a plum-coloured drop on a rounded purple tile. Drawn from
// its shapes, so each size is sharp; packaging/linux/com.plumdrop.game.svg is the same drawing.
//   plumdrop-icons --out-dir DIR   writes DIR/<n>x<n>/apps/com.plumdrop.game.png
#include <CLI/CLI.hpp>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Renders the icon by point sampling instead of rasterising paths. For each size main calls Draw,
// which tests 16 points per pixel against the In... shape functions, layers the colours of the
// shapes that were hit with Over, and averages them into RGBA bytes for the PNG writer. Positions
// are fractions of the icon's side, so one set of constants serves each size. Rgba holds straight
// colours for the palette but premultiplied ones while compositing, and the type does not tell
// them apart.
struct Rgba {
    float r, g, b, a;
};

// Blends linearly from a at t = 0 to b at t = 1. t is not clamped, so callers must keep it within
// 0 to 1.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Over-compositing of straight colour `top` (with `alpha`) onto premultiplied `dst`.
void Over(Rgba& dst, Rgba top, float alpha) {
    const float a = top.a * alpha;
    // The shine at 0.55 over an opaque drop keeps 0.45 of the drop's colour, and alpha stays 0.55
    // + 1 * 0.45 = 1.
    dst = {top.r * a + dst.r * (1 - a), top.g * a + dst.g * (1 - a), top.b * a + dst.b * (1 - a), a + dst.a * (1 - a)};
}

// The shapes in a unit square, y down. The drop: a circle and the triangle from its tip to the
// circle's tangent points.
constexpr float kTileInset = 0.04f, kTileRadius = 0.2f;
// The tip must lie outside the circle (0.6 - 0.14 = 0.46, more than 0.24), or the square root in
// InDrop gets a negative argument.
constexpr float kCx = 0.5f, kCy = 0.6f, kR = 0.24f, kTipY = 0.14f;

bool InTile(float x, float y) {
    const float lo = kTileInset + kTileRadius, hi = 1 - kTileInset - kTileRadius;
    // Distance outside the inner square from 0.24 to 0.76, and zero within it. Both are positive
    // only near a corner, which is what rounds it: (0.05, 0.05) gives 0.19 twice, 0.0722 against
    // 0.04, so it is outside, while (0.5, 0.05) is inside.
    const float dx = std::max({lo - x, 0.0f, x - hi}), dy = std::max({lo - y, 0.0f, y - hi});
    return x >= kTileInset && x <= 1 - kTileInset && y >= kTileInset && y <= 1 - kTileInset &&
           dx * dx + dy * dy <= kTileRadius * kTileRadius;
}

bool InDrop(float x, float y) {
    const float dx = x - kCx, dy = y - kCy;
    if (dx * dx + dy * dy <= kR * kR) return true;
    // The radius meets the tangent at a right angle, so c = 0.24 / 0.46, about 0.52, is the cosine
    // of the angle at the centre between the tip and a tangent point. That puts ty near 0.475 and
    // tx near 0.205.
    const float d = kCy - kTipY, c = kR / d, s = std::sqrt(1 - c * c);
    const float ty = kCy - kR * c, tx = kR * s;  // tangent points (kCx +- tx, ty)
    if (y < kTipY || y > ty) return false;
    // The half-width grows linearly from 0 at the tip to tx at ty, where the circle takes over
    // without a step.
    return std::fabs(x - kCx) <= tx * (y - kTipY) / (ty - kTipY);
}

bool InHighlight(float x, float y) {
    const float ex = (x - 0.41f) / 0.05f, ey = (y - 0.6f) / 0.09f;
    return ex * ex + ey * ey <= 1;
}

std::vector<unsigned char> Draw(int size) {
    const Rgba tileTop{0.36f, 0.25f, 0.55f, 1}, tileBottom{0.24f, 0.16f, 0.40f, 1};
    const Rgba dropTop{0.80f, 0.50f, 0.92f, 1}, dropBottom{0.52f, 0.20f, 0.66f, 1};
    const Rgba shine{1, 1, 1, 1};
    constexpr int kSamples = 4;
    std::vector<unsigned char> out(size_t(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    const float x = (px + (sx + 0.5f) / kSamples) / size, y = (py + (sy + 0.5f) / kSamples) / size;
                    Rgba c{0, 0, 0, 0};
                    // Painting order matters: tile, then drop, then highlight, each covering the
                    // one before.
                    if (InTile(x, y)) Over(c, Mix(tileTop, tileBottom, y), 1);
                    if (InDrop(x, y)) {
                        // Runs from 0 at the tip (y 0.14) to 1 at the circle's bottom (y 0.84).
                        Over(c, Mix(dropTop, dropBottom, (y - kTipY) / (kCy + kR - kTipY)), 1);
                        if (InHighlight(x, y)) Over(c, shine, 0.55f);
                    }
                    // Averaging premultiplied values keeps empty samples from darkening the edges,
                    // as they add neither colour nor alpha.
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            const float n = kSamples * kSamples, a = sum.a / n;
            unsigned char* p = &out[(size_t(py) * size + px) * 4];
            auto channel = [&](float premultiplied) {
                // PNG stores straight alpha, so the mean is divided by the coverage. A
                // half-covered pixel keeps its full colour with alpha 128, and an empty one avoids
                // dividing by zero.
                return (unsigned char)std::lround(std::clamp(a > 0 ? premultiplied / n / a : 0.0f, 0.0f, 1.0f) * 255);
            };
            p[0] = channel(sum.r);
            p[1] = channel(sum.g);
            p[2] = channel(sum.b);
            p[3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir;
    CLI::App app{"Draws the application icon in the hicolor sizes."};
    app.add_option("--out-dir", outDir, "Folder that receives <n>x<n>/apps/com.plumdrop.game.png")->required();
    CLI11_PARSE(app, argc, argv);
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::filesystem::path dir =
            std::filesystem::path(outDir) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        // An error here is not reported by itself; a missing folder shows up when the PNG cannot
        // be written.
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / "com.plumdrop.game.png").string();
        const std::vector<unsigned char> pixels = Draw(size);
        if (!stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
            std::fprintf(stderr, "plumdrop-icons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
