// A fresh world, data folder, store and log recorder for each game manager test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "game/GameManager.h"
#include "services/AdMediation.h"
#include "services/GameApplication.h"
#include "tests/support/TempPath.h"

class GameManagerTest : public ::testing::Test {
public:
    using Bytes = std::vector<unsigned char>;

protected:
    void SetUp() override {
        dir_ = pd::test::TestTempPath("pd_game_manager");
        // Clears what an interrupted earlier run may have left, so each test starts without a save
        // file.
        std::filesystem::remove_all(dir_);
        engine::paths::SetDataDir(dir_.string());
        engine::paths::SetAssetRoots({std::string(PD_TEST_DATA_DIR) + "/game_manager_assets", PD_ASSETS_DIR});
        // A new store for each test keeps saved flags and counters from leaking into the next one.
        // It is not replaced in Restart, which is how tests check what a new run remembers.
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        // This state is static and outlives the world, so it is reset both here and in TearDown.
        Orvex::AdMediation::SetInitialized(false);
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view) {
                auto* self = static_cast<GameManagerTest*>(user);
                if (level == engine::log::Level::Error) self->errorTags_.emplace_back(tag);
            },
            this);
        world_ = std::make_unique<engine::World>();
    }
    void TearDown() override {
        // The world goes first, so that its components are destroyed while the log sink and the
        // data folder still exist.
        world_.reset();
        engine::log::RemoveSink(sink_);
        Orvex::AdMediation::SetInitialized(false);
        std::error_code ec;
        // The error code overload reports a failed removal without throwing.
        std::filesystem::remove_all(dir_, ec);
    }

    // The world owns the node and its component, so the returned pointer is dead after Restart.
    GameManager* MakeManager() { return world_->CreateNode("GameManager")->AddComponent<GameManager>(); }
    Orvex::GameApplication* MakeServices() {
        return world_->CreateNode("Services")->AddComponent<Orvex::GameApplication>();
    }
    // A new run of the game: the world goes, the store and the data folder stay.
    void Restart() {
        // Assigning the new world directly would build it while the old one still lived; the reset
        // keeps the two from overlapping.
        world_.reset();
        world_ = std::make_unique<engine::World>();
    }

    std::string SavePath() const { return engine::paths::InDataDir(GameManager::SAVED_FILE_NAME); }
    void WriteSave(const Bytes& bytes) const {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(engine::paths::WriteFileAtomic(SavePath(), std::string(bytes.begin(), bytes.end())));
    }
    Bytes ReadSave() const {
        auto text = engine::paths::ReadFile(SavePath());
        // A missing save and an empty one both come back as no bytes.
        return text ? Bytes(text->begin(), text->end()) : Bytes{};
    }
    int ErrorsTagged(std::string_view tag) const {
        int n = 0;
        for (const auto& t : errorTags_) n += t == tag;
        return n;
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::World> world_;
    std::vector<std::string> errorTags_;
    int sink_ = 0;
};
