// The debug view as a tester uses it, by taps and typing through the scripted input path.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/Console.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "game/DebugView.h"
#include "game/GameManager.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"
#include "ui/MetaController.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;

DebugView* Debug() {
    UIManager* ui = UIManager::Instance();
    return ui ? ui->GetActiveView<DebugView>(UILayer::FOREGROUND) : nullptr;
}

}  // namespace

TEST(DebugViewTest, OpensFromTheHudRunsTypedCommandsAndTogglesTheHud) {
    engine::console::CommandRegistry::Shared().Clear();
    PlaySession s(31, Orvex::AdsMode::Instant, "debugview");
    ASSERT_TRUE(s.WaitForAim());
    EXPECT_FALSE(s.Button("HUDView", "BtnDebug")) << "hidden until debug mode is armed";
    GameManager::Instance()->EnableDebugMode();
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnDebug"));
    ASSERT_TRUE(s.RunUntil([&] { return Debug() && UIManager::Instance()->IsReady(); }));
    DebugView* dv = Debug();
    HUDView* hud = UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND);
    EXPECT_EQ(dv->Hud(), hud) << "opened with Init(hud)";
    EXPECT_FALSE(dv->IsConsoleShown());
    EXPECT_FALSE(s.Button("DebugView", "BtnRun")) << "the console panel starts hidden";

    ASSERT_TRUE(s.Tap("DebugView", "BtnConsole"));
    EXPECT_TRUE(dv->IsConsoleShown());
    // The command field, found by its placeholder text.
    s.Frame();
    bool tapped = false;
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == "DebugView" && l["name"] == "Placeholder") {
            const auto& r = l["rect"];
            s.TapAt(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
            tapped = true;
        }
    ASSERT_TRUE(tapped);
    s.Frame({"type set_res 3 4"});
    s.Frame({"key enter"});
    s.Frames(2);
    EXPECT_EQ(s.World().GetInput().ScreenSize().x, 1080);
    EXPECT_EQ(s.World().GetInput().ScreenSize().y, 1440);
    EXPECT_NE(dv->BuiltText().find("<color=#00FFFF>set_res 3 4</color>\n"), std::string::npos);
    EXPECT_NE(dv->BuiltText().find("<color=#FFFFFF>resolution 1080x1440</color>\n"), std::string::npos);
    EXPECT_EQ(dv->logText->Text(), dv->BuiltText());

    // An error line shows red; a message with colour markup of its own cannot recolour the log.
    s.Frame({"type set_res 3 0"});
    s.Frame({"key enter"});
    EXPECT_NE(dv->BuiltText().find("<color=#FF0000>set_res: the ratio 3/0"), std::string::npos);
    GameManager::Instance()->GetTerminal()->Log(engine::console::LogType::Message, "x</color><color=#00FF00>y");
    EXPECT_EQ(dv->BuiltText().find("</color><color=#00FF00>y"), std::string::npos);

    // The coin counter follows the balance.
    s.Frame({"type add_money 40"});
    s.Frame({"key enter"});
    EXPECT_EQ(MetaController::Instance()->Money(), 40);
    EXPECT_TRUE(MetaController::Instance()->MoneyChangeEvent) << "set in the scene";
    auto coins = [&] {
        int n = 0;
        for (engine::Node* c : dv->GetNode()->Children()) n += c->Name() == "FlyingCoin";
        return n;
    };
    EXPECT_EQ(coins(), 1) << "a coin flies to the counter";
    ASSERT_TRUE(s.RunUntil([&] {
        const auto now = s.Ui();
        for (const auto& l : now["labels"])
            if (l["view"] == "DebugView" && l["name"] == "TxtMoney" && l["text"] == "40") return true;
        return false;
    }, 120));
    EXPECT_TRUE(s.RunUntil([&] { return coins() == 0; }, 90)) << "and is gone when it arrives";

    ASSERT_TRUE(s.Tap("DebugView", "BtnHud"));
    EXPECT_FALSE(hud->IsHudVisible());
    EXPECT_FALSE(s.Button("HUDView", "BtnSetting"));
    ASSERT_TRUE(s.Tap("DebugView", "BtnHud"));
    EXPECT_TRUE(hud->IsHudVisible());

    ASSERT_TRUE(s.Tap("DebugView", "BtnConsole"));
    EXPECT_FALSE(dv->IsConsoleShown());
    const size_t listeners = engine::console::LogBuffer::Shared().ListenerCount();
    ASSERT_TRUE(s.Tap("DebugView", "BtnClose"));
    ASSERT_TRUE(s.RunUntil([&] { return !Debug() && UIManager::Instance()->IsReady(); }));
    EXPECT_EQ(engine::console::LogBuffer::Shared().ListenerCount(), listeners - 1) << "unsubscribed when unloaded";
    engine::console::CommandRegistry::Shared().Clear();
}
