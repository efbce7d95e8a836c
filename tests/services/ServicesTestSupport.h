// Shared set-up of the services tests: a fresh world, data folder, store and a log recorder.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boot/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "tests/support/TempPath.h"

// One captured log line. The sink receives string views, so the text is copied to outlive the
// call.
struct LoggedLine {
    engine::log::Level level;
    std::string tag;
    std::string message;
};

// Derived fixtures must call this SetUp first and this TearDown last, because their own steps rely
// on the folders, store and log sink prepared here.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pd::test::TestTempPath("pd_services");
        // Leftovers of an earlier run that ended before its tear-down would otherwise be visible
        // to this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "assets");
        engine::paths::SetDataDir((dir_ / "data").string());
        engine::paths::SetAssetRoots({(dir_ / "assets").string(), PD_ASSETS_DIR});
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        // Values from the developer's shell must not reach the services, so these are cleared
        // before each test and again afterwards.
        unsetenv("PLUMDROP_API_URL");
        unsetenv("PLUMDROP_SERVICES_TOKEN");
        unsetenv("PLUMDROP_APPLICATION_ID");
        // The callback captures nothing; the fixture travels as the user pointer and is cast back
        // inside.
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                static_cast<ServicesTest*>(user)->lines_.push_back({level, std::string(tag), std::string(message)});
            },
            this);
        world_ = std::make_unique<engine::World>();
        // The configuration is a single shared instance, so values from a previous test would
        // otherwise remain.
        Orvex::SDK::RemoteConfig::Instance().Reset();
    }
    void TearDown() override {
        // The world goes while the sink is still registered, so lines logged during its
        // destruction still have a live fixture to land in.
        world_.reset();
        engine::log::RemoveSink(sink_);
        unsetenv("PLUMDROP_API_URL");
        unsetenv("PLUMDROP_SERVICES_TOKEN");
        unsetenv("PLUMDROP_APPLICATION_ID");
        std::error_code ec;
        // The error-code form reports a failed removal without throwing out of tear-down.
        std::filesystem::remove_all(dir_, ec);
    }

    template <class T>
    T* Make(const char* name) {
        return world_->CreateNode(name)->AddComponent<T>();
    }
    // A file among this test's own packaged files.
    void WriteAsset(const std::string& relative, const std::string& text) {
        auto p = dir_ / "assets" / relative;
        std::filesystem::create_directories(p.parent_path());
        // A failed assertion here returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(engine::paths::WriteFileAtomic(p.string(), text));
    }
    int CountLines(engine::log::Level level, std::string_view tag) const {
        int n = 0;
        // The comparison adds 1 or 0. The tag must match in full, brackets included.
        for (const auto& l : lines_) n += l.level == level && l.tag == tag;
        return n;
    }
    bool AnyLineContains(std::string_view text) const {
        for (const auto& l : lines_)
            if (l.message.find(text) != std::string::npos || l.tag.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::World> world_;
    std::vector<LoggedLine> lines_;
    int sink_ = 0;
};
