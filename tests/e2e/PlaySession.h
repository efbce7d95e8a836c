// The game as a player runs it, in-process and headless, driven through the --script input path:
// taps land on the window's pixels and go through the UI first, exactly as a mouse click would. Views
// are found and pressed by what the state dump reports ("ui": buttons with their laid-out rectangles).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/GameSession.h"
#include "boot/RegisterAllComponents.h"
#include "boot/Script.h"
#include "boot/StateDump.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "gameplay/BlockData.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/ads/AdsMode.h"
#include "tests/support/TempPath.h"
#include "ui/UIManager.h"

namespace Plumdrop {
// The offer as the level opens it after a merge into a new emoji.
struct LevelTestPeer {
    static void Offer(Level& l, int lv) { l.OnShowOfferPower(lv); }
    // The board as a save would write it, even over a lost game.
    static std::string Snapshot(Level& l) { return board::ToJson(l.GetLevelData(0)); }
};
}  // namespace Plumdrop

namespace pdtest {

// What every in-process game needs around it: the components registered, the game's assets, a fresh
// data folder of its own opened as the player's, an advert mode and the seed. Undone when it goes:
// adverts back to normal, the store back in memory (closing the folder's file), the folder removed.
class PlayEnvironment {
public:
    PlayEnvironment(const std::string& tag, uint64_t seed, Orvex::AdsMode ads)
        : folder_(pd::test::TempPath("plumdrop-" + tag + "-" + std::to_string(seed))) {
        static const bool registered = (boot::RegisterAllComponents(), true);
        (void)registered;
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        boot::OpenDataFolder(folder_.Path().string());
        Orvex::GameApplication::SetAdsMode(ads);
        engine::Random::Global().Seed(seed);
    }
    ~PlayEnvironment() {
        Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Normal);
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
    }
    PlayEnvironment(const PlayEnvironment&) = delete;
    PlayEnvironment& operator=(const PlayEnvironment&) = delete;

    const std::filesystem::path& Dir() const { return folder_.Path(); }

private:
    pd::test::ScratchDir folder_;
};

class PlaySession {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Headless, or drawing into `window` (which then also gives the screen its size).
    explicit PlaySession(uint64_t seed = 11, Orvex::AdsMode ads = Orvex::AdsMode::Instant,
                         const std::string& tag = "play", engine::Window* window = nullptr)
        : env_(tag, seed, ads), window_(window), session_(std::make_unique<boot::GameSession>(window)) {}
    ~PlaySession() { session_.reset(); }
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    engine::World& World() { return session_->World(); }
    boot::GameSession& Session() { return *session_; }
    const std::filesystem::path& Dir() const { return env_.Dir(); }
    int FrameNumber() const { return frame_; }
    // Ends the session (the store's file stays until this object goes).
    void Close() { session_.reset(); }
    // Quits as a player closing the window does, and starts the game again on the same data folder.
    void Restart() {
        session_.reset();
        session_ = std::make_unique<boot::GameSession>(window_);
        frame_ = 0;
    }

    // One frame; `script` lines (without their frame number) are played in it.
    void Frame(const std::vector<std::string>& script = {}) {
        ++frame_;
        if (!script.empty()) {
            std::string text;
            for (const auto& line : script) text += std::to_string(frame_) + " " + line + "\n";
            auto s = boot::Script::Parse(text, "test");
            if (s) s->Apply(frame_, World().GetInput());
        }
        World().RunFrame(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames each laid out as a window draws them (headless, the UI is laid out only when pressed or
    // dumped): what a player would see after `n` frames.
    void Drawn(int n) {
        std::vector<engine::ui::Canvas*> canvases;
        for (int i = 0; i < n; ++i) {
            Frame();
            engine::ui::Canvas::Collect(World(), canvases);
            for (engine::ui::Canvas* c : canvases) c->Rebuild(World().GetInput().ScreenSize());
        }
    }
    // Runs frames until `done` holds; false when it did not within `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    nlohmann::json Ui() { return boot::UiState(World()); }
    // The dump's entry for a button, or nothing when it is not on screen.
    std::optional<nlohmann::json> Button(const std::string& view, const std::string& name) {
        const auto ui = Ui();
        for (const auto& b : ui["buttons"])
            if (b["view"] == view && b["name"] == name) return b;
        return std::nullopt;
    }
    bool ViewOpen(const std::string& view) {
        const auto ui = Ui();
        for (const auto& [layer, names] : ui["views"].items())
            for (const auto& n : names)
                if (n == view) return true;
        for (const auto& b : ui["buttons"])
            if (b["view"] == view) return true;
        return false;
    }
    std::string TopView(const std::string& layer) {
        const auto ui = Ui();
        const auto& stack = ui["views"][layer];
        return stack.empty() ? std::string() : stack.back().get<std::string>();
    }
    // Taps the centre of a button's laid-out rectangle in the next frame. False (and nothing tapped)
    // when the button is not on screen or a press there would not reach it.
    bool Tap(const std::string& view, const std::string& name) {
        auto b = Button(view, name);
        if (!b || !(*b)["takesInput"].get<bool>()) return false;
        const auto& r = (*b)["rect"];
        TapAt(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
        return true;
    }
    void TapAt(float x, float y) { Frame({"tap " + std::to_string(x) + " " + std::to_string(y)}); }
    // Waits until the button takes input, then taps it.
    bool TapWhenReady(const std::string& view, const std::string& name, int maxFrames = 60 * 10) {
        if (!RunUntil([&] { auto b = Button(view, name); return b && (*b)["takesInput"].get<bool>(); }, maxFrames))
            return false;
        return Tap(view, name);
    }

    // Names of the analytics events written so far.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        std::ifstream in(Dir() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object()) names.push_back(j.value("event", ""));
        }
        return names;
    }
    long CountEvent(const std::string& name) const {
        const auto v = Events();
        return std::count(v.begin(), v.end(), name);
    }

    static Plumdrop::Level* Board() { return Plumdrop::Level::FromHost(); }
    static bool Ready() { return UIManager::Instance() && UIManager::Instance()->IsReady(); }

    // A slow launch by a tap on the board stops inside the lose margin: the end view opens.
    void Lose() {
        ASSERT_TRUE(WaitForAim());
        const float speed = Board()->launchSpeed;
        Board()->launchSpeed = 1.0f;
        TapAt(540, 1300);
        ASSERT_TRUE(RunUntil([&] { return Board()->IsWin() && ViewOpen("WinView") && Ready(); }));
        Board()->launchSpeed = speed;
    }
    // The new-emoji offer, opened the way a merge into a new record opens it.
    void OpenOffer(int value = 6) {
        ASSERT_TRUE(WaitForAim());
        Plumdrop::LevelTestPeer::Offer(*Board(), value);
        ASSERT_TRUE(RunUntil([&] { return ViewOpen("NewEmojiView") && Ready(); }));
    }
    bool WaitForAim(int maxFrames = 60 * 30) {
        return RunUntil([] { return Board() && Board()->CanLaunch(); }, maxFrames);
    }

private:
    PlayEnvironment env_;
    engine::Window* window_ = nullptr;
    std::unique_ptr<boot::GameSession> session_;
    int frame_ = 0;
};

}  // namespace pdtest
