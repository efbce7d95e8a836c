// One whole game in-process and headless, adverts in instant mode: a bomb, a loss, continue through the
// rewarded button, a second loss, a new game; then the stored best score, the power counts and the
// analytics lines the views wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "boot/GameSession.h"
#include "boot/RegisterAllComponents.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/ads/AdsMode.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "ui/BtnRV.h"
#include "ui/ConsentView.h"
#include "ui/HUDView.h"
#include "ui/NewEmojiView.h"
#include "ui/RateView.h"
#include "ui/UIManager.h"
#include "ui/WinView.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> Events(const fs::path& dir) {
    std::vector<std::string> names;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object()) names.push_back(j.value("event", ""));
    }
    return names;
}

long Count(const std::vector<std::string>& v, const std::string& name) { return std::count(v.begin(), v.end(), name); }

class ScriptedGame : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = (boot::RegisterAllComponents(), true);
        (void)registered;
        engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
        dir_ = fs::temp_directory_path() / ("plumdrop-scripted-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        boot::OpenDataFolder(dir_.string());
        Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Instant);
        engine::Random::Global().Seed(11);
        session_ = std::make_unique<boot::GameSession>();
    }
    void TearDown() override {
        session_.reset();
        Orvex::GameApplication::SetAdsMode(Orvex::AdsMode::Normal);
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs frames until `done`, closing the offer and prompts a player would close; false on time-out.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 30) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return true;
            UIManager* ui = UIManager::Instance();
            if (ui && ui->IsReady()) {
                if (auto* v = ui->GetActiveView<NewEmojiView>(UILayer::FOREGROUND)) v->OnNext();
                else if (auto* r = ui->GetActiveView<RateView>(UILayer::OVERLAY)) r->OnClose();
                else if (auto* c = ui->GetActiveView<ConsentView>(UILayer::OVERLAY)) c->OnClose();
            }
            session_->World().RunFrame(kFrame);
        }
        return done();
    }
    static Plumdrop::Level* L() { return Plumdrop::Level::FromHost(); }
    static WinView* EndView() {
        UIManager* ui = UIManager::Instance();
        return ui ? ui->GetActiveView<WinView>(UILayer::FOREGROUND) : nullptr;
    }
    // A slow launch stops inside the lose margin; the end view is up once its show animation ended.
    void LoseOnce() {
        ASSERT_TRUE(RunUntil([] { return L() && L()->CanLaunch(); }));
        L()->launchSpeed = 1.0f;
        ASSERT_TRUE(L()->LaunchAt(0.0f));
        ASSERT_TRUE(RunUntil([] { return L()->IsWin() && EndView() && UIManager::Instance()->IsReady(); }));
        RunUntil([] { return false; }, 30);
        L()->launchSpeed = normalSpeed_;
    }

    // Aims at free blocks of the same value, as a player would, until the score moves.
    void MergeOnce() {
        const int start = L()->GetScore();
        for (int launch = 0; launch < 20 && L()->GetScore() == start; ++launch) {
            ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
            const Plumdrop::Block* active = L()->GetActiveBlock();
            float x = engine::Random::Global().Range(L()->blockMinX, L()->blockMaxX);
            for (const auto& ref : L()->GetBlocks())
                if (const Plumdrop::Block* b = ref.Get(); b && b != active && b->IsFree() &&
                                                          b->GetValue() == active->GetValue())
                    x = b->GetCenterPosition().x;
            ASSERT_TRUE(L()->LaunchAt(x));
            RunUntil([start] { return L()->GetScore() != start; }, 90);
        }
        ASSERT_GT(L()->GetScore(), start);
        ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
    }

    fs::path dir_;
    std::unique_ptr<boot::GameSession> session_;
    float normalSpeed_ = 22.0f;
};

TEST_F(ScriptedGame, LoseContinueLoseAgainAndStartANewGame) {
    ASSERT_TRUE(RunUntil([] { return L() && L()->CanLaunch(); }));
    normalSpeed_ = L()->launchSpeed;
    const int bombs = SaveDataClass::GetPowerBomb();
    const int hearts = SaveDataClass::GetPowerHeart();

    // A bomb through the HUD's button: launching it spends one.
    auto* hud = UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND);
    ASSERT_NE(hud, nullptr);
    hud->OnBomb();
    ASSERT_TRUE(L()->IsInPower());
    ASSERT_TRUE(L()->LaunchAt(0.5f));
    ASSERT_TRUE(RunUntil([] { return L()->CanLaunch(); }));
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);
    MergeOnce();

    LoseOnce();
    EXPECT_EQ(Count(Events(dir_), "UI_SHOW_WIN"), 1);
    WinView* end = EndView();
    ASSERT_NE(end, nullptr);
    // Instant adverts: the rewarded video is ready and counts as watched as soon as it is asked for.
    ASSERT_TRUE(end->btnRV);
    EXPECT_TRUE(end->btnRV->IsRVReady());
    end->btnRV->OnClick();
    ASSERT_TRUE(RunUntil([] { return !EndView() && UIManager::Instance()->IsReady(); }));
    EXPECT_FALSE(L()->IsWin());
    EXPECT_EQ(Count(Events(dir_), "GAME_END_CONTINUE"), 1);

    LoseOnce();
    EXPECT_EQ(Count(Events(dir_), "UI_SHOW_WIN"), 2);
    const int lostScore = L()->GetScore();
    const int bestBeforeNewGame = SaveDataClass::GetBestScore();
    // Scores only grow within a game and every merge offers the new total as best.
    EXPECT_EQ(bestBeforeNewGame, lostScore);
    EndView()->OnReplay();
    ASSERT_TRUE(RunUntil([] { return !EndView() && L() && !L()->IsWin() && L()->CanLaunch(); }));
    const auto events = Events(dir_);
    EXPECT_EQ(Count(events, "GAME_END_NEWGAME"), 1);
    EXPECT_EQ(Count(events, "GAME_END_CONTINUE"), 1);
    EXPECT_EQ(Count(events, "UI_SHOW_WIN"), 2);
    // A packaged starting board with its own score replaced the lost one.
    EXPECT_GT(L()->GetScore(), 0);
    EXPECT_FALSE(L()->GetBlocks().empty());
    auto* newHud = UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND);
    ASSERT_NE(newHud, nullptr);
    EXPECT_EQ(newHud->Score(), L()->GetScore());

    // The HUD offers the fresh board's score as best too.
    const int best = std::max(bestBeforeNewGame, L()->GetScore());
    EXPECT_EQ(SaveDataClass::GetBestScore(), best);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);

    // The counts and the best score are in the store's file, not only in memory.
    session_.reset();
    boot::OpenDataFolder(dir_.string());
    EXPECT_EQ(SaveDataClass::GetBestScore(), best);
    EXPECT_EQ(SaveDataClass::GetPowerBomb(), bombs - 1);
    EXPECT_EQ(SaveDataClass::GetPowerHeart(), hearts);
}

}  // namespace
