/*
 * Checks how materials are looked up by name: from packaged files, from the emoji atlas, and as a
 * default when a name cannot be loaded. The tests use the one shared library after pointing it at
 * the test assets, and capture the log to count its [Material] lines. Get gives a usable handle
 * even on failure, so the isDefault flag and the log are what reveal a bad name. Tests that need
 * the emoji atlas skip themselves when it has not been built.
 */
#include <gtest/gtest.h>

#include "engine/scene/MaterialLibrary.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace engine;
using engine::test::LogCapture;

namespace {

class MaterialLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { test::UseTestAssets(); }
    // A reference to the process-wide instance, not a fresh library for each test.
    MaterialLibrary& lib = MaterialLibrary::Shared();
};

// Parses a colour literal and fails the running test if it is malformed, so a typo in a table is
// not mistaken for a wrong material.
Color Hex(const char* hex) {
    Color c;
    EXPECT_TRUE(Color::FromHex(hex, c)) << hex;
    return c;
}

// The tolerance of 1e-3 is below one 8-bit step (1/255 is about 0.004), so a colour that is off by
// one step still fails.
void ExpectColorNear(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-3f);
    EXPECT_NEAR(a.g, b.g, 1e-3f);
    EXPECT_NEAR(a.b, b.b, 1e-3f);
    EXPECT_NEAR(a.a, b.a, 1e-3f);
}

TEST_F(MaterialLibraryTest, LoadsPackagedMaterialsByName) {
    struct Case {
        const char* name;
        ShaderKind kind;
        BlendMode blend;
        const char* property;
        const char* hex;
    };
    // Background and Sky appear twice because each row checks one property, and both have two
    // colours. The CC in the last row is an alpha of 204/255, or 0.8.
    const Case cases[] = {
        {"Board", ShaderKind::Lit, BlendMode::Opaque, "_Color", "#EDE8FA"},
        {"Background", ShaderKind::Gradient, BlendMode::Opaque, "_ColorTop", "#5C9EFA"},
        {"Background", ShaderKind::Gradient, BlendMode::Opaque, "_Color", "#DBEDFF"},
        {"Sky", ShaderKind::Sky, BlendMode::Opaque, "_Color2", "#5C9EFA"},
        {"Sky", ShaderKind::Sky, BlendMode::Opaque, "_Color1", "#DBEDFF"},
        {"LoseLine", ShaderKind::Unlit, BlendMode::Alpha, "_Color", "#F25A66CC"},
    };
    LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialHandle m = lib.Get(c.name);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->isDefault);
        EXPECT_EQ(m->material.kind, c.kind);
        EXPECT_EQ(m->material.blend, c.blend);
        // Clear is the fallback and none of the expected colours equals it, so a property missing
        // from the file fails the comparison.
        ExpectColorNear(m->material.GetColor(c.property, Color::Clear()), Hex(c.hex));
    }
    EXPECT_FLOAT_EQ(lib.Get("Board")->material.gloss, 0.1f);
    EXPECT_EQ(logs.Count("[Material]"), 0);
}

TEST_F(MaterialLibraryTest, SecondLookupIsTheCachedAsset) {
    MaterialHandle a = lib.Get("Board");
    EXPECT_TRUE(lib.IsCached("Board"));
    // Comparing addresses shows that the second lookup returns the same object and not an equal
    // copy.
    EXPECT_EQ(lib.Get("Board").get(), a.get());
}

TEST_F(MaterialLibraryTest, MissingOrBrokenGivesNeutralDefaultAndOneLogLine) {
    for (const char* name : {"NoSuchMaterial", "Broken", ""}) {
        SCOPED_TRACE(name);
        // A new capture for each name keeps the lines of the previous one out of the counts.
        LogCapture logs;
        MaterialHandle m = lib.Get(name);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->isDefault);
        // Failed lookups share the one default object, so code must not change it for the sake of
        // a single name.
        EXPECT_EQ(m.get(), lib.Default().get());
        // Neutral: a grey, nowhere near the magenta of a missing-texture marker.
        Color c = m->material.Tint();
        EXPECT_NEAR(c.r, c.g, 0.05f);
        EXPECT_NEAR(c.g, c.b, 0.05f);
        // The repeated lookup must stay silent: the total below is still 1 after two calls, so
        // code asking every frame does not flood the log.
        lib.Get(name);
        EXPECT_EQ(logs.Count("[Material]"), 1);
        EXPECT_EQ(logs.Count("[Material]", std::string("'") + name + "'"), 1);
    }
}

TEST_F(MaterialLibraryTest, WrongFieldsAreLoggedAndSkipped) {
    LogCapture logs;
    // A bad field costs only itself. The material still loads and is not the default, the good
    // _ColorTop is kept, and each skipped field leaves one log line.
    MaterialHandle m = lib.Get("OddFields");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->isDefault);
    EXPECT_EQ(m->material.kind, ShaderKind::Lit);
    EXPECT_FALSE(m->material.HasColor("_Color"));
    ExpectColorNear(m->material.GetColor("_ColorTop"), Hex("#102030"));
    // The rejected gloss leaves the value that a freshly constructed Material has.
    EXPECT_FLOAT_EQ(m->material.gloss, Material().gloss);
    EXPECT_EQ(logs.Count("[Material]"), 3);  // kind, _Color, gloss
}

TEST_F(MaterialLibraryTest, EmojiMaterialsComeFromTheAtlasWithPaletteColours) {
    if (!test::EmojiAtlasBuilt()) GTEST_SKIP() << "emoji atlas not built";
    const EmojiAtlas* atlas = lib.Atlas();
    ASSERT_TRUE(atlas);
    for (int value : {0, 3, 7, 24}) {
        SCOPED_TRACE(value);
        MaterialHandle m = lib.Get("Emoji/" + std::to_string(value));
        // These asserts guard the lines below, which read through the texture and the sprite
        // pointer.
        ASSERT_FALSE(m->isDefault);
        ASSERT_TRUE(m->texture);
        EXPECT_EQ(m->texture->source, TextureSlot::kEmojiAtlas);
        EXPECT_EQ(m->material.textureMode, TextureMode::Decal);
        const EmojiSprite* s = atlas->ByValue(value);
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(m->material.uvRect.x, s->uvMin.x);
        // The atlas stores a sprite as two corners while the material wants an origin and a size,
        // so the width is the difference of the corners.
        EXPECT_FLOAT_EQ(m->material.uvRect.w, s->uvMax.x - s->uvMin.x);
        ExpectColorNear(m->material.Tint(), lib.EmojiColor(value));
    }
    // Neighbouring values get different block colours, and a name reaches the same emoji as its value.
    EXPECT_NE(lib.EmojiColor(7), lib.EmojiColor(8));
    // Both spellings must lead to the same part of the atlas, here rabbit and 7.
    EXPECT_EQ(lib.Get("Emoji/rabbit")->material.uvRect, lib.Get("Emoji/7")->material.uvRect);
    ExpectColorNear(lib.Get("Emoji/bomb")->material.Tint(), Hex("#5A5D72"));
    // All of them share one atlas texture slot.
    EXPECT_EQ(lib.Get("Emoji/bomb")->texture.get(), lib.Get("Emoji/7")->texture.get());
}

TEST_F(MaterialLibraryTest, UnknownEmojiIsMissing) {
    if (!test::EmojiAtlasBuilt()) GTEST_SKIP() << "emoji atlas not built";
    LogCapture logs;
    EXPECT_TRUE(lib.Get("Emoji/999")->isDefault);
    EXPECT_TRUE(lib.Get("Emoji/no_such_sprite")->isDefault);
    // One line for each of the two unknown names, whether given as a number or as a sprite name.
    EXPECT_EQ(logs.Count("[Material]"), 2);
}

TEST_F(MaterialLibraryTest, FileMayUseAnAtlasSpriteAsTexture) {
    if (!test::EmojiAtlasBuilt()) GTEST_SKIP() << "emoji atlas not built";
    MaterialHandle m = lib.Get("TestHeart");
    ASSERT_TRUE(m->texture);
    const EmojiSprite* heart = lib.Atlas()->ByName("heart");
    ASSERT_TRUE(heart);
    // The file names its sprite, and the material must end up with that sprite's place in the
    // atlas, while gloss is still set as for other materials.
    EXPECT_FLOAT_EQ(m->material.uvRect.y, heart->uvMin.y);
    EXPECT_FLOAT_EQ(m->material.gloss, 0.6f);
}

TEST_F(MaterialLibraryTest, HeadlessNeverLoadsTextures) {
    MaterialHandle m = lib.Get("TestHeart");
    // Without the atlas the material has no texture slot to test.
    if (!m->texture) GTEST_SKIP() << "emoji atlas not built";
    ASSERT_FALSE(lib.TexturesEnabled());
    TextureSlot& slot = *m->texture;
    // With textures disabled Resolve must refuse without marking the slot as tried; a mark here
    // would count as a failed attempt and block the later load.
    EXPECT_FALSE(lib.Resolve(slot));
    EXPECT_FALSE(slot.tried);  // loads later, once a renderer turns textures on
}

}  // namespace
