#include "boot/Application.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <optional>
#include <memory>
#include <thread>

#include "boot/Bot.h"
#include "boot/StateDump.h"
#include "boot/GameSession.h"
#include "boot/Script.h"
#include "boot/RegisterAllComponents.h"
#include "engine/console/LogBuffer.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/QuitSignals.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/SdlEvents.h"
#include "engine/core/World.h"
#include "engine/render/Window.h"
#include "engine/store/KeyValueStore.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/ads/AdsMode.h"

namespace boot {

using namespace engine;

namespace {

void SetUpFolders(const AppOptions& o) {
    OpenDataFolder(o.dataDir.empty() ? paths::DefaultDataDir("plumdrop") : o.dataDir);
    if (!log::OpenFile(paths::InDataDir("plumdrop.log")))
        log::Warning("[App]", "cannot open the log file in " + paths::DataDir());
    if (!o.assetsDir.empty())
        paths::SetAssetRoots({o.assetsDir});
    else
        paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
}

}  // namespace

int RunApplication(const AppOptions& o) {
    InstallQuitSignalHandlers();
    engine::console::LogBuffer::Shared().CaptureEngineLog();
    SetUpFolders(o);
    Random::Global().Seed(o.seed);
    RegisterAllComponents();
    // A bot cannot watch an advert: it gets them granted at once unless told otherwise.
    std::string ads = !o.ads.empty() ? o.ads : (o.bot > 0 ? "instant" : "normal");
    Orvex::GameApplication::SetAdsMode(Orvex::ParseAdsMode(ads).value_or(Orvex::AdsMode::Normal));

    std::optional<Script> script;
    if (!o.script.empty() && !(script = Script::Load(o.script))) return 2;

    std::unique_ptr<Window> window;
    // Pictures need a renderer, so a screenshot run opens a window (offscreen without a display).
    bool wantsPictures = !o.screenshot.empty() ||
                         (script && std::any_of(script->Events().begin(), script->Events().end(), [](auto& e) {
                             return e.kind == ScriptEvent::Kind::Screenshot;
                         }));
    if (!o.headless || wantsPictures) {
        WindowOptions wo;
        wo.offscreen = o.headless;
        // A run that only makes pictures or plays a script may draw unseen; a player's run needs a screen.
        wo.offscreenFallback = !o.screenshot.empty() || !o.script.empty() || o.frames > 0;
        if (o.headless) wo.msaaSamples = 0;
        if (o.windowWidth > 0 && o.windowHeight > 0) {
            wo.width = o.windowWidth;
            wo.height = o.windowHeight;
        }
        window = Window::Create(wo);
        if (!window && Window::LastFailure() == WindowFailure::NoDisplay) {
            log::WriteQuiet(log::Level::Error, "[App]", "no display found");
            std::fprintf(stderr, "no display found; run with --headless for a run without a window\n");
            return 1;
        }
        if (!window) {
            log::Error("[App]", "no window could be opened; use --headless on a machine without a display");
            return 1;
        }
    }

    log::Info("[App]", std::string("Plumdrop ") + Orvex::BuildVersion() + " build " + Orvex::BuildNumber() +
                           (o.headless ? " (headless)" : "") + ", data in " + paths::DataDir());

    int exitCode = 0;
    if (window)
        screen::SetResizer([w = window.get()](int width, int height, bool) {
            // On the desktop a requested full-screen size becomes a window of that size.
            return w->SetSize(width, height);
        });
    {
        GameSession session(window.get());
        World& world = session.World();
        GameSystems& systems = session.Systems();

        std::optional<Bot> bot;
        if (o.bot > 0) bot.emplace(o.bot);
        // Headless runs owe nothing to a wall clock: without a fixed frame time they step at 60 Hz.
        const float fixedFrame = (o.frameTime <= 0 && o.headless) ? 1.0f / 60.0f : o.frameTime;

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        for (int frame = 0; o.frames == 0 || frame < o.frames; ++frame) {
            // A quit signal ends the run the way a closed window does.
            if (int sig = QuitSignalReceived()) {
                log::Info("[App]", std::string(sig == SIGINT ? "SIGINT" : "SIGTERM") + ": quitting");
                world.SetApplicationPaused(true);
                break;
            }
            if (window) {
                PumpResult pump = PumpSdlEvents(world);
                if (pump.pauseChanged) systems.SetPaused(pump.paused);
                if (pump.quit) break;
            }
            Script::FrameActions actions;
            if (script) actions = script->Apply(frame + 1, world.GetInput());
            bool lastFrame = o.frames > 0 && frame + 1 == o.frames;
            if (lastFrame && !o.screenshot.empty()) actions.screenshots.push_back(o.screenshot);
            if (bot) bot->BeforeFrame(world);
            float dt = fixedFrame;
            auto now = Clock::now();
            if (dt <= 0) dt = std::chrono::duration<float>(now - last).count();
            last = now;
            systems.RequestScreenshots(actions.screenshots);
            world.RunFrame(dt);
            if (actions.quit) break;
            if (bot && bot->Done()) break;
            if (window && fixedFrame <= 0) {
                // The target frame rate caps a windowed loop; vsync usually does it already.
                auto budget = std::chrono::duration<double>(1.0 / std::max(1, world.GetTime().targetFrameRate));
                auto spent = Clock::now() - now;
                if (spent < budget) std::this_thread::sleep_for(budget - spent);
            }
        }
        if (bot) {
            std::printf("%s\n", bot->Summary().dump().c_str());
            if (bot->Failed()) exitCode = 3;
        }
        if (!o.dumpState.empty() && !WriteStateDump(world, o.dumpState)) exitCode = 1;
    }
    screen::SetResizer(nullptr);
    window.reset();
    // Closing the store folds its journal back into the file and logs anything that never reached it.
    KeyValueStore::SetDefault(nullptr);
    log::Info("[App]", "bye");
    log::CloseFile();
    return exitCode;
}

}  // namespace boot
