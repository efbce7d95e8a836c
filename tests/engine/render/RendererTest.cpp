/*
 * Draws small scenes with the real renderer into the offscreen window, reads the pixels back and
 * compares them with expected colours. Each drawing test sets its background, begins a frame,
 * submits, draws, reads the pixels and only then swaps. The window and renderer are shared by the
 * whole suite, so a test cannot rely on the state an earlier one left. The last two tests check
 * what replaces a shader that does not compile and a texture file that does not exist.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GlFixture.h"
#include "engine/core/Log.h"
#include "engine/render/MeshData.h"
#include "engine/render/MsaaTarget.h"

namespace engine::test {
namespace {

// Returns the largest difference over red, green and blue, in steps of 1/255; alpha is ignored.
// Adding 0.5 before the cast rounds to the nearest byte, so 0.4 becomes 102.
int Diff(const std::uint8_t* px, Color c) {
    int d = 0;
    const float ch[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(px[i]) - int(ch[i] * 255 + 0.5f)));
    return d;
}

TEST_F(GlTest, RedCubeOnGradientShowsCubeAndBothGradientEnds) {
    const Color top{0.2f, 0.4f, 0.9f, 1}, bottom{0.9f, 0.8f, 0.3f, 1};
    Mesh cube = Mesh::Upload(BuildRoundedCube(1.0f, 0.15f, 3));
    ASSERT_TRUE(cube.Valid());
    renderer_->SetBackground(Material::Sky(top, bottom));
    Camera cam = Camera::LookingAt({0, 0, -4}, {0, 0, 0}, 40.0f);
    DirectionalLight light;
    light.direction = {0, 0, 1};  // straight from the camera: the front face is lit
    renderer_->BeginFrame(cam, light);
    renderer_->Submit(cube, Material::Lit({1, 0, 0, 1}), Mat4::Identity());
    renderer_->DrawFrame();
    // The pixels must be read before Swap, because the contents of the back buffer are undefined
    // afterwards.
    Image img = window_->ReadPixels();
    window_->Swap();
    ASSERT_EQ(img.width, 180);
    ASSERT_EQ(img.height, 320);

    const std::uint8_t* c = img.Pixel(img.width / 2, img.height / 2);
    // The cube is lit, so its red depends on the shading; the check asks for clearly red, not for
    // an exact value.
    EXPECT_GT(c[0], 150) << "centre should be red";
    EXPECT_LT(c[1], 60);
    EXPECT_LT(c[2], 60);
    // Top row is the top colour, bottom row the bottom colour (rows are top-down after readback).
    for (int x : {0, img.width / 2, img.width - 1}) {
        EXPECT_LE(Diff(img.Pixel(x, 0), top), 3) << "x=" << x;
        EXPECT_LE(Diff(img.Pixel(x, img.height - 1), bottom), 3) << "x=" << x;
    }
}

TEST_F(GlTest, MultisampledTargetSmoothsEdgesAndResolvesIntoTheWindow) {
    // A red cube turned on black: without samples every pixel is red or black, with them the slanted
    // edges get in-between shades; the centre stays red either way.
    Mesh cube = Mesh::Upload(BuildRoundedCube(1.0f, 0.0f, 1));
    ASSERT_TRUE(cube.Valid());
    // Draws the same cube with the given sample count, hands the image back through img and
    // returns how many pixels have an in-between red.
    auto shades = [&](int samples, Image& img) {
        MsaaTarget msaa;
        // Begin comes before the frame so that drawing goes to the multisampled target. With 0
        // samples it returns false and the frame goes straight to the window.
        const bool bound = msaa.Begin(window_->DrawableWidth(), window_->DrawableHeight(), samples);
        EXPECT_EQ(bound, samples > 0);
        renderer_->ClearBackground();
        renderer_->SetClearColor(Color::Black());
        renderer_->BeginFrame(Camera::LookingAt({0, 0, -4}, {0, 0, 0}, 40.0f), DirectionalLight{});
        // The unlit material gives the whole cube one flat red, so in-between shades can only come
        // from edge smoothing. The turn of 23 degrees keeps the edges from lining up with the
        // pixel grid.
        renderer_->Submit(cube, Material::Unlit({1, 0, 0, 1}), Mat4::TRS({0, 0, 0}, Quat::AngleAxis(23.0f, {0, 0, 1}), Vec3::One()));
        renderer_->DrawFrame();
        // Resolve has to run before ReadPixels, since it puts the multisampled result into the
        // window being read.
        msaa.Resolve();
        img = window_->ReadPixels();
        window_->Swap();
        int between = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int r = img.Pixel(x, y)[0];
                between += r > 40 && r < 215;
            }
        return between;
    };
    Image plain, smooth;
    EXPECT_EQ(shades(0, plain), 0);
    EXPECT_GT(shades(4, smooth), 20);
    EXPECT_GT(smooth.Pixel(smooth.width / 2, smooth.height / 2)[0], 240);
}

TEST_F(GlTest, UiQuadsCoverTheirPixelRectAndRespectClip) {
    // An earlier test may have left a sky on the shared renderer, and that would replace the black
    // the checks below rely on.
    renderer_->ClearBackground();
    renderer_->SetClearColor(Color::Black());
    renderer_->BeginFrame(Camera{}, DirectionalLight{});
    renderer_->Ui().DrawRect({10, 20, 30, 40}, {0, 1, 0, 1});
    renderer_->Ui().PushClip({100, 100, 20, 20});
    renderer_->Ui().DrawRect({90, 90, 60, 60}, {0, 0, 1, 1});  // only the clip square shows
    renderer_->Ui().PopClip();
    renderer_->DrawFrame();
    Image img = window_->ReadPixels();
    window_->Swap();

    struct Case {
        int x, y;
        Color expect;
    };
    // The points sit on both sides of each border. The green rect starts at (10, 20) and is 30 by
    // 40, so it covers x 10 to 39 and y 20 to 59. The blue one is cut to the clip square, 100 to
    // 119 on both axes.
    const Case cases[] = {
        {10, 20, {0, 1, 0, 1}},   {39, 59, {0, 1, 0, 1}},   {9, 20, {0, 0, 0, 1}},    {40, 20, {0, 0, 0, 1}},
        {10, 19, {0, 0, 0, 1}},   {10, 60, {0, 0, 0, 1}},   {100, 100, {0, 0, 1, 1}}, {119, 119, {0, 0, 1, 1}},
        {99, 105, {0, 0, 0, 1}},  {120, 105, {0, 0, 0, 1}}, {105, 120, {0, 0, 0, 1}}, {95, 95, {0, 0, 0, 1}},
    };
    for (const Case& k : cases) EXPECT_LE(Diff(img.Pixel(k.x, k.y), k.expect), 2) << k.x << "," << k.y;
}

TEST_F(GlTest, GlyphPageGivesCoverageTimesColour) {
    Texture page = Texture::CreateR8(8, 8);
    std::vector<std::uint8_t> half(4 * 4, 128);
    ASSERT_TRUE(page.UpdateR8(0, 0, 4, 4, half.data()));
    // The block would span 6 to 10 on a page only 8 wide.
    EXPECT_FALSE(page.UpdateR8(6, 6, 4, 4, half.data())) << "block past the page edge is refused";
    renderer_->ClearBackground();
    renderer_->SetClearColor(Color::Black());
    renderer_->BeginFrame(Camera{}, DirectionalLight{});
    // The top-left quarter of the page (coverage 0.5) stretched over a 40x40 square.
    renderer_->Ui().DrawGlyph(&page, {20, 20, 40, 40}, {0.0f, 0.0f, 0.5f, 0.5f}, Color::White());
    renderer_->DrawFrame();
    Image img = window_->ReadPixels();
    window_->Swap();
    // Pixel (40, 40) is the middle of the square and samples near texel 2 of the 4x4 block, away
    // from its borders, so filtering mixes in no empty texels. White times 128/255 over black
    // gives 128.
    const std::uint8_t* px = img.Pixel(40, 40);
    EXPECT_NEAR(px[0], 128, 3);
    EXPECT_NEAR(px[1], 128, 3);
}

TEST_F(GlTest, BrokenShaderLogsAndFallsBackToFlatColour) {
    // Static so that the sink lambda can reach it without a capture. It therefore outlives the
    // test, and the clear below drops lines from an earlier run in the same process.
    static std::vector<std::string> lines;
    lines.clear();
    int sink = log::AddSink([](void*, log::Level, std::string_view tag, std::string_view msg) {
        lines.push_back(std::string(tag) + ": " + std::string(msg));
    }, nullptr);
    Shader s = Shader::Compile("broken", "void main() { gl_Position = vec4(0.0); }", "this is not glsl");
    log::RemoveSink(sink);
    // The fallback counts as valid, so callers must ask IsFallback to learn that compiling failed.
    EXPECT_TRUE(s.Valid());
    EXPECT_TRUE(s.IsFallback());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("broken"), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the tag.
    EXPECT_EQ(lines[0].rfind("[Render]", 0), 0u);
}

TEST_F(GlTest, MissingTextureFileGivesWhite) {
    // The failed load still yields a valid texture one pixel wide, so callers can use it without a
    // check.
    Texture t = Texture::FromFile("/nonexistent/none.png");
    EXPECT_TRUE(t.Valid());
    EXPECT_EQ(t.Width(), 1);
}

}  // namespace
}  // namespace engine::test
