#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Input.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/TextInput.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Vec2;
using namespace engine::ui;

namespace {

std::vector<std::string> Names(const std::vector<UIRaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.node->Name());
    return out;
}

}  // namespace

// Hits come topmost first: higher canvases before lower ones, later siblings before earlier, children
// before parents; only raycast targets count, inactive nodes and non-targets never do.
TEST(Raycast, TopmostFirstWithTheirLayers) {
    uitest::UiWorld ui;
    engine::Node* panel = ui.Box("Panel", {0, 0}, {1080, 1920});
    panel->AddComponent<Image>();
    engine::Node* button = ui.Box("Button", {100, 100}, {400, 200}, panel);
    button->AddComponent<Image>();
    button->AddComponent<Button>();
    ui.Box("Icon", {10, 10}, {100, 100}, button)->AddComponent<Image>()->SetRaycastTarget(false);
    ui.Box("Caption", {0, 0}, {400, 200}, button)->AddComponent<Label>();  // labels do not block by default
    engine::Node* hidden = ui.Box("Hidden", {0, 0}, {1080, 1920});
    hidden->AddComponent<Image>();
    hidden->SetActive(false);

    engine::Node* overNode = ui.world.CreateNode("Overlay");
    overNode->AddComponent<Canvas>()->sortOrder = 10;
    engine::Node* badge = ui.world.CreateNode("Badge", overNode);
    badge->SetLayer(0);
    badge->AddComponent<RectTransform>()->SetTopLeft({150, 150}, {50, 50});
    badge->AddComponent<Image>();

    std::vector<UIRaycastHit> hits;
    hits.reserve(8);
    const auto* storage = hits.data();
    ui.events->RaycastAll({80, 80}, hits);  // (160, 160) in canvas units
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Badge", "Button", "Panel"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].layer, 0);
    EXPECT_EQ(hits[1].layer, uitest::kUiLayer);
    EXPECT_EQ(hits.data(), storage);  // filled in place

    ui.events->RaycastAll({500, 900}, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Panel"}));
    panel->SetActive(false);
    ui.events->RaycastAll({80, 80}, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Badge"}));
}

// A press over a button is taken from the play area; the click fires on release over the same button only.
TEST(ButtonInput, ClicksOnReleaseInsideAndTakesThePress) {
    struct Case {
        const char* what;
        Vec2 press, release;
        int clicks, playAreaPresses;
    } cases[] = {
        {"tap on the button", {100, 100}, {110, 105}, 1, 0},
        {"released off the button", {100, 100}, {400, 800}, 0, 0},
        {"pressed on empty space", {400, 800}, {100, 100}, 0, 1},
    };
    for (const Case& c : cases) {
        uitest::UiWorld ui;
        engine::Node* b = ui.Box("Bomb", {100, 100}, {200, 200});
        b->AddComponent<Image>()->SetShape(ImageShape::Rounded);
        int clicks = 0, playArea = 0;
        b->AddComponent<Button>()->AddClickListener([&] { ++clicks; });
        ui.world.GetInput().AddHandler(
            [&](const engine::PointerEvent& e) {
                playArea += e.type == engine::PointerEvent::Type::Down;
                return true;
            },
            0);
        ui.Press(c.press);
        EXPECT_EQ(b->GetComponent<Button>()->IsPressed(), c.playAreaPresses == 0) << c.what;
        ui.Release(c.release);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_EQ(playArea, c.playAreaPresses) << c.what;
        EXPECT_FALSE(b->GetComponent<Button>()->IsPressed()) << c.what;
    }
}

// Buttons bound by name in a view template call the nearest registered handler above them; an unknown
// name warns once and does nothing.
TEST(ButtonInput, HandlerBindingByNameFromATemplate) {
    uitest::UiWorld ui;
    auto tmpl = engine::Template::Parse("UI/Views/Test", R"({
      "name": "View", "layer": "UI",
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                     {"type": "HandlerTable"}],
      "children": [
        {"name": "Bomb", "layer": "UI", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [0, 0], "sizeDelta": [200, 200]},
           {"type": "Image", "shape": "rounded", "cornerRadius": 30}, {"type": "Button", "onClick": "OnBomb"}]},
        {"name": "Group", "components": [{"type": "HandlerTable"}], "children": [
          {"name": "Broken", "layer": "UI", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [400, 0], "sizeDelta": [200, 200]},
             {"type": "Image"}, {"type": "Button", "onClick": "OnNothing"}]}]}
      ]})");
    ASSERT_TRUE(tmpl);
    engine::Node* view = ui.world.Instantiate(tmpl.get(), ui.canvasNode);
    ASSERT_NE(view, nullptr);
    int bombs = 0, inner = 0;
    view->GetComponent<HandlerTable>()->RegisterHandler("OnBomb", [&] { ++bombs; });
    view->FindChild("Group")->GetComponent<HandlerTable>()->RegisterHandler("OnInner", [&] { ++inner; });

    textfixture::LogCapture log;
    for (int i = 0; i < 2; ++i) {
        ui.Press({50, 50});
        ui.Release({50, 50});
        ui.Press({250, 50});
        ui.Release({250, 50});
    }
    EXPECT_EQ(bombs, 2);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(log.CountTag("[UI]"), 1u);
}

// The opacity group multiplies the alpha of its subtree, is driven by the animator, and at 0 lets
// raycasts through.
TEST(OpacityGroupTest, MultipliesAlphaAndBlocksRaycastsAtZero) {
    uitest::UiWorld ui;
    engine::Node* outer = ui.Box("Outer", {0, 0}, {500, 500});
    auto* group = outer->AddComponent<OpacityGroup>();
    group->SetAlpha(0.5f);
    engine::Node* inner = ui.Box("Inner", {0, 0}, {500, 500}, outer);
    inner->AddComponent<OpacityGroup>()->SetAlpha(0.5f);
    inner->AddComponent<Image>()->SetColor({1, 0, 0, 0.8f});

    std::vector<UIRaycastHit> hits;
    ui.canvas->Rebuild({540, 960});
    ASSERT_EQ(ui.canvas->Draws().Size(), 1u);
    EXPECT_NEAR(ui.canvas->Draws().items[0].color.a, 0.2f, 1e-5f);
    ui.events->RaycastAll({10, 10}, hits);
    EXPECT_EQ(hits.size(), 1u);

    group->OnAnimatedValue("alpha", 0.0f);
    ui.world.RunFrame(0.02f);
    ui.canvas->Rebuild({540, 960});
    EXPECT_EQ(ui.canvas->Draws().Size(), 0u);
    ui.events->RaycastAll({10, 10}, hits);
    EXPECT_TRUE(hits.empty());

    group->SetAlpha(1.0f);
    group->SetBlocksRaycasts(false);
    ui.world.RunFrame(0.02f);
    ui.events->RaycastAll({10, 10}, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(ui.canvas->Draws().Size(), 1u);
}

// Dragging a scroll area moves its content within bounds, clips it, and a drag that starts on a
// button inside it scrolls instead of clicking.
TEST(ScrollAreaTest, DragScrollsClampsAndCancelsTheClick) {
    uitest::UiWorld ui;
    engine::Node* area = ui.Box("List", {0, 200}, {1080, 800});
    auto* scroll = area->AddComponent<ScrollArea>();
    scroll->SetInertia(false);  // exact positions; coasting is a feel, not a rule
    area->AddComponent<Image>();
    engine::Node* content = ui.Box("Content", {0, 0}, {1080, 2000}, area);
    engine::Node* row = ui.Box("Row", {0, 0}, {1080, 200}, content);
    row->AddComponent<Image>();
    int clicks = 0;
    row->AddComponent<Button>()->AddClickListener([&] { ++clicks; });

    ui.Press({270, 150});  // canvas (540, 300): on the first row
    ui.Move({270, 100});
    ui.Move({270, 50});    // 100 px up = 200 canvas units
    ui.Release({270, 50});
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(scroll->Scroll(), 200.0f, 1e-3f);
    ui.canvas->Rebuild({540, 960});
    EXPECT_NEAR(row->GetComponent<RectTransform>()->ScreenRectPx().y, 0.0f, 1e-3f);  // 200 - 200 units
    bool rowClipped = false;
    for (const auto& it : ui.canvas->Draws().items)
        rowClipped |= it.clipped && it.clip == area->GetComponent<RectTransform>()->ScreenRectPx();
    EXPECT_TRUE(rowClipped);

    scroll->SetScroll(5000);
    EXPECT_NEAR(scroll->Scroll(), 1200.0f, 1e-3f);  // content 2000 - view 800
    // Outside the area's rectangle the clipped rows are not hit.
    std::vector<UIRaycastHit> hits;
    scroll->SetScroll(200);
    ui.canvas->Rebuild({540, 960});
    ui.events->RaycastAll({270, 50}, hits);
    EXPECT_TRUE(hits.empty());
}

// A sticky area left at its end stays there when the content grows or the area itself changes size;
// one the player scrolled up stays put until dragged back to the end.
TEST(ScrollAreaTest, StickyEndFollowsLayoutChangesOnlyWhileAtTheEnd) {
    uitest::UiWorld ui;
    engine::Node* area = ui.Box("Log", {0, 200}, {1080, 800});
    auto* scroll = area->AddComponent<ScrollArea>();
    scroll->SetInertia(false);
    scroll->SetStickToEnd(true);
    area->AddComponent<Image>();
    engine::Node* content = ui.Box("Text", {0, 0}, {1080, 2000}, area);
    auto* text = content->GetComponent<RectTransform>();
    ui.canvas->Rebuild({540, 960});
    scroll->SetNormalizedPosition(1);
    EXPECT_NEAR(scroll->Scroll(), 1200.0f, 1e-3f);

    text->sizeDelta.y = 2600;  // a line more
    ui.canvas->Rebuild({540, 960});
    EXPECT_NEAR(scroll->Scroll(), 1800.0f, 1e-3f);
    area->GetComponent<RectTransform>()->sizeDelta.y = 500;  // the screen changed shape
    ui.canvas->Rebuild({540, 960});
    EXPECT_NEAR(scroll->Scroll(), 2100.0f, 1e-3f);

    ui.Press({270, 200});
    ui.Move({270, 300});  // 200 canvas units up the log
    ui.Release({270, 300});
    EXPECT_NEAR(scroll->Scroll(), 1900.0f, 1e-3f);
    EXPECT_FALSE(scroll->FollowsEnd());
    text->sizeDelta.y = 3000;
    ui.canvas->Rebuild({540, 960});
    EXPECT_NEAR(scroll->Scroll(), 1900.0f, 1e-3f) << "reading further up is not disturbed";

    ui.Press({270, 340});
    ui.Move({270, 0});  // past the end
    ui.Release({270, 0});
    EXPECT_TRUE(scroll->FollowsEnd());
    text->sizeDelta.y = 3200;
    ui.canvas->Rebuild({540, 960});
    EXPECT_NEAR(scroll->Scroll(), 2700.0f, 1e-3f);
    EXPECT_FALSE(ScrollArea().StickToEnd()) << "other lists keep their place";
}

// A tap focuses a text input; queued text and keys reach it; Enter runs the named submit handler.
TEST(TextInputTest, FocusTypingAndSubmit) {
    uitest::UiWorld ui;
    engine::Node* root = ui.Box("View", {0, 0}, {1080, 1920});
    auto* table = root->AddComponent<HandlerTable>();
    engine::Node* field = ui.Box("Code", {100, 100}, {600, 120}, root);
    field->AddComponent<Image>();
    field->AddComponent<Label>();
    auto* input = field->AddComponent<TextInput>();
    std::string submitted;
    table->RegisterHandler("OnCode", [&] { submitted = input->Text(); });
    const auto fields = nlohmann::json::parse(R"({"onSubmit": "OnCode", "characterLimit": 6})");
    engine::JsonFieldReader reader(fields, "test");
    input->Fields(reader);

    UIEventSystem::QueueText("lost");  // nobody focused: dropped
    ui.world.RunFrame(0.02f);
    ui.Press({100, 80});
    ui.Release({100, 80});
    ASSERT_TRUE(input->IsFocused());
    EXPECT_TRUE(ui.events->WantsTextInput());
    UIEventSystem::QueueText("h\xC3\xA9llo!!");  // "héllo!!" is cut at six code points
    UIEventSystem::QueueKey(TextKey::Backspace);
    UIEventSystem::QueueKey(TextKey::Enter);
    ui.world.RunFrame(0.02f);
    EXPECT_EQ(input->Text(), "h\xC3\xA9llo");
    EXPECT_EQ(submitted, "h\xC3\xA9llo");
    ui.canvas->Rebuild({540, 960});
    EXPECT_EQ(field->GetComponent<Label>()->Text(), input->Text());

    ui.Press({500, 900});  // a press elsewhere ends typing
    EXPECT_FALSE(input->IsFocused());
}
