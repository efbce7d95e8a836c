// A world with one UI canvas and an event system, and helpers to place elements in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "engine/ui/UIResources.h"
#include "engine/ui/UiToolkit.h"

namespace uitest {

inline constexpr int kUiLayer = 5;

class UiWorld {
public:
    explicit UiWorld(engine::Vec2 screen = {540, 960}) {
        engine::ui::RegisterUiToolkitComponents();
        world.GetInput().SetScreenSize(screen);
        canvasNode = world.CreateNode("Canvas");
        canvasNode->SetLayer(kUiLayer);
        canvas = canvasNode->AddComponent<engine::ui::Canvas>();
        events = world.CreateNode("EventSystem")->AddComponent<engine::ui::UIEventSystem>();
    }
    ~UiWorld() {
        engine::ui::SetTextEngine(nullptr);
        engine::ui::SetSpriteAtlas(nullptr);
        engine::ui::ClearFontChains();
        engine::ui::SetTextLanguage("");
    }

    // A fixed rectangle at `pos` (top-left, canvas units) under `parent` (the canvas when null).
    engine::Node* Box(const std::string& name, engine::Vec2 pos, engine::Vec2 size, engine::Node* parent = nullptr) {
        engine::Node* n = world.CreateNode(name, parent ? parent : canvasNode);
        n->SetLayer(kUiLayer);
        n->AddComponent<engine::ui::RectTransform>()->SetTopLeft(pos, size);
        return n;
    }

    // A tap as the platform would deliver it, over two frames.
    void Press(engine::Vec2 p) {
        world.GetInput().QueuePointerDown(0, p);
        world.RunFrame(0.02f);
    }
    void Release(engine::Vec2 p) {
        world.GetInput().QueuePointerUp(0, p);
        world.RunFrame(0.02f);
    }
    void Move(engine::Vec2 p) {
        world.GetInput().QueuePointerMove(0, p);
        world.RunFrame(0.02f);
    }

    engine::World world;
    engine::Node* canvasNode = nullptr;
    engine::ui::Canvas* canvas = nullptr;
    engine::ui::UIEventSystem* events = nullptr;
};

}  // namespace uitest
