// Pictures of the game in its languages, drawn offscreen: for each language the HUD during play and
// the end view after a loss, each game on a fresh data folder and a fixed seed. Views are opened by
// tapping their buttons, as a player would; the new-emoji offer and the rating view by the bot's play,
// as a merge opens them.
//
//   plumdrop-language-pictures --out docs/pictures --size 540x960 AR JP KR RU VI ZH
//   plumdrop-language-pictures --out docs/pictures --light EN      (the HUD in the light theme)
//   plumdrop-language-pictures --picker EN DE                      (the settings and the language picker)
//   plumdrop-language-pictures --adverts --light DE                (the interstitial and the rewarded advert)
//   plumdrop-language-pictures --offer --light AR                  (the new-emoji offer)
//   plumdrop-language-pictures --rate --size 1080x1920 EN          (the rating view)
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "boot/Bot.h"
#include "boot/GameSession.h"
#include "boot/RegisterAllComponents.h"
#include "boot/Script.h"
#include "boot/UiQuery.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/render/Window.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "localization/ThemeController.h"
#include "services/GameApplication.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "ui/NewEmojiView.h"
#include "ui/RateView.h"
#include "ui/UIManager.h"
#include "ui/WinView.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Run {
    boot::GameSession& session;
    int frame = 0;
    void Frame(const std::string& input = {}, const std::string& picture = {}) {
        ++frame;
        if (!input.empty())
            if (auto s = boot::Script::Parse(std::to_string(frame) + " " + input + "\n", "pictures"))
                s->Apply(frame, session.World().GetInput());
        if (!picture.empty()) session.Systems().RequestScreenshots({picture});
        session.World().RunFrame(kFrame);
    }
    // Taps the centre of a button once it takes input; false when it never does.
    bool Tap(const char* view, const char* name, int maxFrames = 60 * 10) {
        std::optional<boot::ButtonOnScreen> b;
        const bool found = Until([&] {
            b = boot::FindButton(session.World(), view, name);
            return b && b->takesInput && UIManager::Instance()->IsReady();
        }, maxFrames);
        if (!found) {
            std::fprintf(stderr, "pictures: %s %s never took a tap\n", view, name);
            return false;
        }
        const engine::Vec2 c = b->Centre();
        Frame("tap " + std::to_string(c.x) + " " + std::to_string(c.y));
        return true;
    }
    bool Until(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
};

enum class Set { HudAndEnd, Picker, Adverts, Offer, Rate };

bool Open(Run& run, const char* view) {
    return run.Until([&] { return boot::FindButton(run.session.World(), view, "BtnClose").has_value() && UIManager::Instance()->IsReady(); }, 60 * 10);
}

bool Pictures(const std::string& code, bool light, Set set, const std::string& out, int w, int h) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("plumdrop-pictures-" + std::to_string(::getpid()) + "-" + code);
    fs::remove_all(dir);
    boot::OpenDataFolder(dir.string());
    Orvex::OfflineData::SetString(Orvex::StoreKeys::LANGUAGE, code);
    if (light) Orvex::OfflineData::SetBool(ThemeController::OFFLINETHEMESDARKETTING, true);
    engine::Random::Global().Seed(5);
    engine::WindowOptions wo;
    wo.offscreen = true;
    wo.msaaSamples = 0;
    wo.width = w;
    wo.height = h;
    auto window = engine::Window::Create(wo);
    if (!window) return false;
    bool ok = true;
    {
        boot::GameSession session(window.get());
        Run run{session};
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        auto level = [] { return Plumdrop::Level::FromHost(); };
        ok = run.Until([&] { return level() && level()->CanLaunch() && UIManager::Instance()->IsReady(); }, 60 * 30);
        run.Until([] { return false; }, 90);  // the tutorial hint and the score settle
        const std::string name = code + (light ? "-light-" : "-") + size + ".png";
        auto still = [&](int frames) { run.Until([] { return false; }, frames); };
        if (set == Set::Picker) {
            ok = ok && run.Tap("HUDView", "BtnSetting") && Open(run, "SettingView");
            still(20);
            run.Frame({}, out + "/settings-" + name);
            ok = ok && run.Tap("SettingView", "BtnLanguage") && Open(run, "LanguagesView");
            still(20);
            run.Frame({}, out + "/languages-" + name);
            run.Frame();
        }
        if (set == Set::Adverts) {
            // Restarting from the settings shows an interstitial; continuing after a loss, a rewarded video.
            ok = ok && run.Tap("HUDView", "BtnSetting") && run.Tap("SettingView", "BtnRestart") && Open(run, "AdInterstitial");
            still(10);
            run.Frame({}, out + "/ad-interstitial-" + name);
            ok = ok && run.Tap("AdInterstitial", "BtnClose", 60 * 5);
            ok = ok && run.Until([&] { return level() && level()->CanLaunch() && UIManager::Instance()->IsReady(); }, 60 * 30);
            if (ok) {
                level()->launchSpeed = 1.0f;
                run.Frame("press " + std::to_string(w / 2) + " " + std::to_string(h * 2 / 3));
                run.Frame("release " + std::to_string(w / 2) + " " + std::to_string(h * 2 / 3));
            }
            ok = ok && run.Until([] { return Orvex::GameApplication::Instance()->IsRewardedVideoReady(); }, 60 * 30) &&
                 run.Tap("WinView", "BtnContinue", 60 * 30) && Open(run, "AdRewarded");
            still(10);
            run.Frame({}, out + "/ad-rewarded-" + name);
            still(60 * 5);
            run.Frame({}, out + "/ad-rewarded-earned-" + name);
            run.Frame();
        }
        if (set == Set::Offer) {
            // The bot plays until a merge reaches a new emoji and the offer opens; it stops before it would
            // skip the offer.
            boot::Bot bot(2000, 5);
            auto offerOpen = [] {
                UIManager* ui = UIManager::Instance();
                return ui && ui->GetActiveView<NewEmojiView>(UILayer::FOREGROUND) != nullptr;
            };
            ok = ok && run.Until([&] {
                if (offerOpen()) return true;
                bot.BeforeFrame(session.World());
                return bot.Done();
            }, 60 * 60 * 20) && offerOpen();
            ok = ok && run.Until([] { return UIManager::Instance()->IsReady(); }, 60 * 10);
            still(30);
            run.Frame({}, out + "/offer-" + name);
            run.Frame();
        }
        if (set == Set::Rate && ok) {
            // The rating level lowered to the board's highest emoji: the bot's next merge asks for a
            // rating as the real level would. The bot stops before it would close the view.
            GameManager::Instance()->RatingMinLevel = level()->GetMaxLevel();
            boot::Bot bot(2000, 5);
            auto rateOpen = [] {
                UIManager* ui = UIManager::Instance();
                return ui && ui->GetActiveView<RateView>(UILayer::OVERLAY) != nullptr;
            };
            ok = run.Until([&] {
                if (rateOpen()) return true;
                bot.BeforeFrame(session.World());
                return bot.Done();
            }, 60 * 60 * 20) && rateOpen();
            ok = ok && Open(run, "RateView");
            still(30);
            run.Frame({}, out + "/rate-" + name);
            run.Frame();
        }
        if (set != Set::HudAndEnd) {
            run.Frame();
            fs::remove_all(dir);
            return ok;
        }
        const std::string hud = out + "/hud-" + (light ? std::string("light") : code) + "-" + size + ".png";
        run.Frame({}, hud);
        if (!light && ok) {
            // A slow launch comes to rest inside the lose margin: the end view.
            level()->launchSpeed = 1.0f;
            run.Frame("press " + std::to_string(w / 2) + " " + std::to_string(h * 2 / 3));
            run.Frame("release " + std::to_string(w / 2) + " " + std::to_string(h * 2 / 3));
            ok = run.Until([&] {
                UIManager* ui = UIManager::Instance();
                return ui && ui->IsReady() && ui->GetActiveView<WinView>(UILayer::FOREGROUND);
            }, 60 * 30);
            run.Until([] { return false; }, 30);
            run.Frame({}, out + "/end-" + code + "-" + size + ".png");
        }
        run.Frame();
    }
    fs::remove_all(dir);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "docs/pictures", size = "540x960";
    std::vector<std::string> codes;
    bool light = false, picker = false, adverts = false, offer = false, rate = false;
    CLI::App app{"Pictures of the HUD and the end view in the game's languages"};
    app.add_option("--out", out, "Folder for the PNG files");
    app.add_option("--size", size, "Window size WxH");
    app.add_flag("--light", light, "The HUD in the light theme instead (or the picker's, adverts' or offer's pictures in it)");
    app.add_flag("--picker", picker, "The settings view and the language picker instead");
    app.add_flag("--adverts", adverts, "The interstitial and the rewarded advert instead");
    app.add_flag("--offer", offer, "The new-emoji offer instead, reached by playing");
    app.add_flag("--rate", rate, "The rating view instead, reached by playing");
    app.add_option("codes", codes, "Language codes")->required();
    CLI11_PARSE(app, argc, argv);
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(size.c_str(), "%d%c%d", &w, &x, &h) != 3 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "--size: expected WxH\n");
        return 2;
    }
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    boot::RegisterAllComponents();
    // The offer and the rating view are drawn as players see them, over the banner (the offer once a
    // rewarded advert has loaded).
    Orvex::GameApplication::SetAdsMode(adverts || offer || rate ? Orvex::AdsMode::Normal : Orvex::AdsMode::Instant);
    const Set set = adverts ? Set::Adverts : picker ? Set::Picker : offer ? Set::Offer : rate ? Set::Rate : Set::HudAndEnd;
    std::filesystem::create_directories(out);
    int failed = 0;
    for (const auto& code : codes)
        if (!Pictures(code, light, set, out, w, h)) {
            std::fprintf(stderr, "pictures of %s: the game did not reach its views\n", code.c_str());
            ++failed;
        }
    return failed ? 1 : 0;
}
