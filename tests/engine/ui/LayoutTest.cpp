/*
 * Checks where rectangles end up on screen, how the canvas scale is chosen and how a rounded panel
 * is cut into quads. The layout tests fill in a RectTransform, rebuild the canvas and compare the
 * pixel rectangle with one written in canvas units and multiplied by the scale. The scale and
 * shape tests call their functions directly and need no world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/UIShapes.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::ScreenRect;
using engine::Vec2;
using engine::ui::Canvas;
using engine::ui::RectTransform;

namespace {

// pos places the pivot relative to the anchors, and size is added to the distance between them, so
// it is the full size only where the anchors coincide.
struct LayoutCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    ScreenRect expected;  // canvas units, in the 1080x1920 reference
};

// In "bottom bar above the edge" the width is 1080 - 100 = 980 and the pivot sits at (540, 1880),
// so the left edge is 540 - 490 = 50 and the top 1880 - 160 = 1720. Y grows downwards.
const LayoutCase kLayoutCases[] = {
    {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
    {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50}, {20, 30, 100, 50}},
    {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {970, 1860, 100, 50}},
    {"stretch with inset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, {20, 20, 1040, 1880}},
    {"top bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 200}, {0, 0, 1080, 200}},
    {"bottom bar above the edge", {0, 1}, {1, 1}, {.5f, 1}, {0, -40}, {-100, 160}, {50, 1720, 980, 160}},
    {"pivot at bottom-left", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 100}, {540, 860, 100, 100}},
};

void ExpectRect(const ScreenRect& got, const ScreenRect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.w, want.w, 0.01f) << what;
    EXPECT_NEAR(got.h, want.h, 0.01f) << what;
}

ScreenRect Scaled(const ScreenRect& r, float s) { return {r.x * s, r.y * s, r.w * s, r.h * s}; }

}  // namespace

// Anchors, pivot and stretch give the same layout at every screen size, scaled by the canvas.
TEST(RectLayout, AnchorsPivotAndStretchAtTwoScreenSizes) {
    // Both screens have the reference's 9:16 shape, so width and height give the same scale, 0.5
    // and 4/3, whatever the match value.
    for (Vec2 screen : {Vec2{540, 960}, Vec2{1440, 2560}}) {
        uitest::UiWorld ui(screen);
        const float scale = screen.x / 1080.0f;
        for (const LayoutCase& c : kLayoutCases) {
            engine::Node* n = ui.world.CreateNode(c.what, ui.canvasNode);
            auto* rt = n->AddComponent<RectTransform>();
            rt->anchorMin = c.anchorMin;
            rt->anchorMax = c.anchorMax;
            rt->pivot = c.pivot;
            rt->anchoredPosition = c.pos;
            rt->sizeDelta = c.size;
            // ScreenRectPx is read only after a rebuild, since the fields above are set directly.
            ui.canvas->Rebuild(screen);
            ExpectRect(rt->ScreenRectPx(), Scaled(c.expected, scale), c.what);
        }
    }
}

// A child is laid out in its parent's rectangle, and a parent's scale carries to its children.
TEST(RectLayout, ChildrenFollowTheirParent) {
    uitest::UiWorld ui;
    engine::Node* parent = ui.Box("Panel", {100, 100}, {400, 400});
    engine::Node* child = ui.world.CreateNode("Inner", parent);
    // An inset of 10 on each side turns the 400 square at 100 into a 380 square at 110.
    child->AddComponent<RectTransform>()->SetStretch(10);
    ui.canvas->Rebuild({540, 960});
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRectPx(), Scaled({110, 110, 380, 380}, 0.5f), "stretched");

    // The position refers to the pivot, so moving the pivot to the centre needs the position moved
    // from 100 to 300 as well. Halving about (300, 300) gives a parent from 200 to 400, and the
    // child's inset shrinks to 5: 205, size 190.
    parent->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    parent->GetComponent<RectTransform>()->anchoredPosition = {300, 300};  // centre stays at (300, 300)
    parent->SetLocalScale({0.5f, 0.5f, 1});
    ui.canvas->Rebuild({540, 960});
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRectPx(), Scaled({205, 205, 190, 190}, 0.5f), "scaled");
}

// Match 0 follows the width, 1 the height. Between them the ratios blend as powers: 1080x2400 has
// ratios 1 and 1.25, and 0.5 gives sqrt(1.25) = 1.118, not the average 1.125.
TEST(CanvasScale, MatchesWidthOrHeight) {
    struct Case {
        Vec2 screen;
        float match, expected;
    } cases[] = {
        {{540, 960}, 0.5f, 0.5f},          {{360, 640}, 0.5f, 1 / 3.0f},      {{1440, 2560}, 0.5f, 4 / 3.0f},
        {{1080, 2400}, 0.0f, 1.0f},        {{1080, 2400}, 1.0f, 1.25f},       {{1080, 2400}, 0.5f, std::sqrt(1.25f)},
        {{0, 0}, 0.5f, 1.0f},  // no screen yet: a neutral scale, not a division by zero
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match), c.expected, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

// A rounded panel is nine quads that tile its rectangle exactly; a radius larger than the panel is clamped.
TEST(Shapes, RoundedRectTilesItsRectangle) {
    for (float radius : {0.0f, 12.0f, 500.0f}) {
        engine::ui::UIDrawList list;
        const ScreenRect r{10, 20, 200, 80};
        engine::ui::AddRoundedRect(list, r, radius, engine::Color::White(), {});
        // With the quads kept inside the bounds, a gap would lower the summed area and an overlap
        // would raise it.
        float area = 0;
        for (const auto& it : list.items) {
            area += it.rect.w * it.rect.h;
            EXPECT_GE(it.rect.x, r.x - 1e-3f);
            EXPECT_LE(it.rect.Right(), r.Right() + 1e-3f);
        }
        EXPECT_NEAR(area, r.w * r.h, 0.5f) << radius;
        // Radius 500 is clamped to 40, half the height, which leaves the middle row no height and
        // drops its three quads. Radius 0 leaves only the centre.
        EXPECT_EQ(list.items.size(), radius == 0 ? 1u : (radius >= 40 ? 6u : 9u)) << radius;  // empty slices dropped
    }
}
