// A world with the game's assets, an in-memory store, a text engine for the UI and an event hub:
// enough for the language and theme components to run as they do in the game.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UIResources.h"
#include "game/EventListener.h"
#include "localization/Localization.h"
#include "localization/RegisterLocalizationComponents.h"

// Several of the things set here are process-wide (asset roots, default store, text engine, log
// sinks, the text table), so SetUp replaces them for each test and tests using this fixture must
// not run in parallel threads.
class LocalizationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        // A fresh store for each test keeps a language or theme saved by one test from steering
        // the next.
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        RegisterLocalizationComponents();
        text = std::make_unique<engine::TextEngine>();
        engine::ui::SetTextEngine(text.get());
        // Keeps warnings and errors as "tag message" and drops Info. The sink holds a raw pointer
        // to this fixture, so TearDown has to remove it.
        sink = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                if (level != engine::log::Level::Info)
                    static_cast<LocalizationFixture*>(user)->logged.push_back(std::string(tag) + " " +
                                                                            std::string(message));
            },
            this);
        // The table is static and outlives any world; without this, texts from the previous test
        // would still be found.
        Localization::contents = TextTable{};
        world = std::make_unique<engine::World>();
        hub = world->CreateNode("Hub")->AddComponent<EventListener>();
    }
    void TearDown() override {
        // The world goes first, while its components can still reach the text engine. The global
        // pointer is cleared next, before the text member that it refers to is destroyed.
        world.reset();
        engine::ui::SetTextEngine(nullptr);
        engine::ui::ClearFontChains();
        engine::log::RemoveSink(sink);
    }

    Localization* MakeLocalization() { return world->CreateNode("Localization")->AddComponent<Localization>(); }
    // Each frame advances 0.02 seconds, so the default of two frames is 0.04 seconds.
    void Frames(int n = 2) {
        for (int i = 0; i < n; ++i) world->RunFrame(0.02f);
    }
    // Searches everything logged since the last clear, so tests empty the list before the step
    // they want to judge.
    bool Logged(std::string_view part) const {
        for (const auto& l : logged)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<engine::TextEngine> text;
    std::unique_ptr<engine::World> world;
    EventListener* hub = nullptr;
    std::vector<std::string> logged;
    int sink = 0;
};
