#include "boot/Application.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <thread>

#include "boot/Bot.h"
#include "localization/LanguageData.h"
#include "localization/Localization.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "boot/Recorder.h"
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

// Whether the window was left in full screen (F11, Alt+Enter), for the next start.
constexpr std::string_view kFullscreenKey = "WINDOW_FULLSCREEN";

// An installed game keeps its assets beside its binary ("../share/plumdrop/assets" from "bin"); the
// build tree's binary uses the build's own folders.
std::optional<std::string> InstalledAssets() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const std::filesystem::path dir = (exe.parent_path() / PD_INSTALLED_ASSETS_FROM_BIN).lexically_normal();
    if (!std::filesystem::is_directory(dir / "Scenes", ec)) return std::nullopt;
    return dir.string();
}

void SetUpFolders(const AppOptions& o) {
    OpenDataFolder(o.dataDir.empty() ? paths::DefaultDataDir("plumdrop") : o.dataDir);
    if (!log::OpenFile(paths::InDataDir("plumdrop.log")))
        log::Warning("[App]", "cannot open the log file in " + paths::DataDir());
    if (!o.assetsDir.empty())
        paths::SetAssetRoots({o.assetsDir});
    else if (auto installed = InstalledAssets())
        paths::SetAssetRoots({*installed});
    else
        paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
}

// A replay runs with the recording's seed, frame time and screen, and by default in a fresh data
// folder of its own, so it starts where the recording started and never touches the player's data.
std::optional<Script> LoadReplay(AppOptions& o, std::string& scratchDir) {
    std::optional<Script> script = Script::Load(o.replay);
    if (!script) return std::nullopt;
    const ScriptHeader& h = script->Header();
    if (h.seed) o.seed = *h.seed;
    if (h.frameTime) o.frameTime = *h.frameTime;
    if (h.ads) o.ads = *h.ads;
    if (h.screen && o.windowWidth <= 0) {
        o.windowWidth = int(h.screen->x);
        o.windowHeight = int(h.screen->y);
    }
    if (o.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "plumdrop-replay-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            log::Error("[App]", "cannot make a data folder for the replay in " + pattern);
            return std::nullopt;
        }
        o.dataDir = scratchDir = pattern;
    }
    return script;
}

// "--language CODE" starts in that language as if the player had picked it: it is stored.
bool ChooseLanguage(const std::string& code) {
    auto data = LanguageData::Load(Localization::kLanguageDataPath);
    if (data->Find(code)) {
        Orvex::OfflineData::SetString(Orvex::StoreKeys::LANGUAGE, code);
        return true;
    }
    std::string known;
    for (const auto& info : data->infos) known += " " + info.Name;
    std::fprintf(stderr, "--language: unknown language '%s'; known:%s\n", code.c_str(), known.c_str());
    return false;
}

}  // namespace

// Through a constant: clang cannot build the whole options record (it holds strings) at compile time.
static_assert(AppOptions::kDefaultBotSkill == Bot::kCasualSkill, "the --bot-skill default is the casual player");

int RunApplication(const AppOptions& given) {
    AppOptions o = given;
    if (!o.replay.empty() && (!o.script.empty() || o.bot > 0)) {
        std::fprintf(stderr, "--replay plays a recording on its own: leave out --script and --bot\n");
        return 2;
    }
    InstallQuitSignalHandlers();
    engine::console::LogBuffer::Shared().CaptureEngineLog();
    std::string scratchDir;  // the replay's own data folder, removed at the end
    std::optional<Script> script;
    if (!o.replay.empty() && !(script = LoadReplay(o, scratchDir))) return 2;
    // A recording needs the same time in every frame to play back the same; a window then paces itself.
    const bool paceFixedFrames = !o.record.empty() && o.frameTime <= 0 && !o.headless;
    if (!o.record.empty() && o.frameTime <= 0) o.frameTime = 1.0f / 60.0f;
    SetUpFolders(o);
    if (!o.language.empty() && !ChooseLanguage(o.language)) return 2;
    Random::Global().Seed(o.seed);
    RegisterAllComponents();
    // A bot cannot watch an advert: it gets them granted at once unless told otherwise.
    std::string ads = !o.ads.empty() ? o.ads : (o.bot > 0 ? "instant" : "normal");
    Orvex::GameApplication::SetAdsMode(Orvex::ParseAdsMode(ads).value_or(Orvex::AdsMode::Normal));

    if (!o.script.empty() && !(script = Script::Load(o.script))) return 2;
    // A script's taps are pixels of the screen it was written for: play it on that screen.
    if (script && !o.script.empty() && script->Header().screen && o.windowWidth <= 0) {
        o.windowWidth = int(script->Header().screen->x);
        o.windowHeight = int(script->Header().screen->y);
    }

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
        wo.fullscreen = !o.headless && KeyValueStore::Default().GetInt(kFullscreenKey, 0) != 0;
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
                           (o.headless ? " (headless)" : "") + ", data in " + paths::DataDir() +
                           ", assets in " + paths::AssetRoots().front());

    int exitCode = 0;
    if (window)
        screen::SetResizer([w = window.get()](int width, int height, bool) {
            // On the desktop a requested full-screen size becomes a window of that size.
            return w->SetSize(width, height);
        });
    {
        // Without a window the screen is the window's default, so a script taps the same places either way.
        const WindowOptions defaults;
        const Vec2 headlessScreen = o.windowWidth > 0 ? Vec2{float(o.windowWidth), float(o.windowHeight)}
                                                      : Vec2{float(defaults.width), float(defaults.height)};
        GameSession session(window.get(), headlessScreen);
        World& world = session.World();
        GameSystems& systems = session.Systems();

        std::optional<Recorder> recorder;
        if (!o.record.empty()) {
            recorder.emplace();
            if (!recorder->Open(o.record, {o.seed, o.frameTime, world.GetInput().ScreenSize(), ads})) return 2;
            if (KeyValueStore::Default().Size() > 0)
                log::Warning("[Record]", "recording from saved data in " + paths::DataDir() +
                                             "; a replay starts from a fresh folder unless given a copy of it");
            recorder->Attach(world.GetInput());
        }
        int framesRun = 0;

        std::optional<Bot> bot;
        if (o.bot > 0) bot.emplace(o.bot, o.seed, o.botSkill);
        // Headless runs owe nothing to a wall clock: without a fixed frame time they step at 60 Hz.
        const float fixedFrame = (o.frameTime <= 0 && o.headless) ? 1.0f / 60.0f : o.frameTime;
        if (window && fixedFrame <= 0) systems.StartAdaptiveQuality();  // it reports its frames below

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        for (int frame = 0; o.frames == 0 || frame < o.frames; ++frame) {
            if (recorder) recorder->BeginFrame(frame + 1);
            // A quit signal ends the run the way a closed window does.
            if (int sig = QuitSignalReceived()) {
                log::Info("[App]", std::string(sig == SIGINT ? "SIGINT" : "SIGTERM") + ": quitting");
                world.SetApplicationPaused(true);
                break;
            }
            if (window) {
                PumpResult pump = PumpSdlEvents(world);
                if (pump.pauseChanged) {
                    log::Info("[App]", pump.paused ? "window in the background: play paused" : "window back: play resumed");
                    systems.SetPaused(pump.paused);
                    if (recorder) recorder->Paused(pump.paused);
                }
                if (pump.fullscreenChanged) KeyValueStore::Default().SetInt(kFullscreenKey, pump.fullscreen ? 1 : 0);
                if (pump.quit) break;
            }
            Script::FrameActions actions;
            if (script) actions = script->Apply(frame + 1, world.GetInput());
            if (actions.paused) {
                world.SetApplicationPaused(*actions.paused);
                systems.SetPaused(*actions.paused);
                if (recorder) recorder->Paused(*actions.paused);
            }
            bool lastFrame = o.frames > 0 && frame + 1 == o.frames;
            // A script's "quit" makes this frame the last one too.
            if ((lastFrame || actions.quit) && !o.screenshot.empty()) actions.screenshots.push_back(o.screenshot);
            if (bot) bot->BeforeFrame(world);
            float dt = fixedFrame;
            auto now = Clock::now();
            if (dt <= 0) dt = std::chrono::duration<float>(now - last).count();
            last = now;
            systems.RequestScreenshots(actions.screenshots);
            world.RunFrame(dt);
            ++framesRun;
            if (actions.quit) break;
            if (bot && bot->Done()) {
                // The bot ends the run after a frame: that frame's picture is taken in one more,
                // which moves no time.
                if (!o.screenshot.empty() && !lastFrame) {
                    systems.RequestScreenshots({o.screenshot});
                    world.RunFrame(0.0f);
                }
                break;
            }
            if (window && world.IsApplicationPaused()) {
                // Nothing moves in the background: a few pictures a second (for a window still in
                // sight), or sooner when an event comes.
                SDL_WaitEventTimeout(nullptr, 250);
            } else if (window && (fixedFrame <= 0 || paceFixedFrames)) {
                // The target frame rate caps a windowed loop; vsync usually does it already.
                auto budget = std::chrono::duration<double>(1.0 / std::max(1, world.GetTime().targetFrameRate));
                auto spent = Clock::now() - now;
                // Only the real clock steers the render quality: fixed-step runs draw alike every time.
                if (fixedFrame <= 0) systems.FrameSpent(std::chrono::duration<double>(spent).count());
                if (spent < budget) std::this_thread::sleep_for(budget - spent);
            }
        }
        if (recorder && !recorder->Close(framesRun)) exitCode = 1;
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
    if (!scratchDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir, ec);
    }
    return exitCode;
}

}  // namespace boot
