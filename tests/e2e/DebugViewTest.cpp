// The debug view as a tester uses it, by taps and typing through the scripted input path.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/Console.h"
#include "engine/core/Node.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollArea.h"
#include "game/DebugView.h"
#include "game/GameManager.h"
#include "tests/e2e/PlaySession.h"
#include "ui/HUDView.h"
#include "ui/MetaController.h"
#include "ui/UIManager.h"

namespace {

using pdtest::PlaySession;

// Null while the view is not open, so the tests also use it to wait for opening and closing. It
// looks the view up afresh on each call.
DebugView* Debug() {
    UIManager* ui = UIManager::Instance();
    return ui ? ui->GetActiveView<DebugView>(UILayer::FOREGROUND) : nullptr;
}

// The command field, found by its placeholder text.
bool TapCommandField(PlaySession& s) {
    // Runs a frame first, so that the snapshot shows the layout after the latest tap.
    s.Frame();
    const auto ui = s.Ui();
    for (const auto& l : ui["labels"])
        if (l["view"] == "DebugView" && l["name"] == "Placeholder") {
            const auto& r = l["rect"];
            // The rect is x, y, width, height, and the tap goes to its middle: 100, 200, 300, 40
            // would give 250, 220.
            s.TapAt(r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2);
            return true;
        }
    return false;
}

}  // namespace

TEST(DebugViewTest, OpensFromTheHudRunsTypedCommandsAndTogglesTheHud) {
    engine::console::CommandRegistry::Shared().Clear();
    PlaySession s(31, Orvex::AdsMode::Instant, "debugview");
    ASSERT_TRUE(s.WaitForAim());
    EXPECT_FALSE(s.Button("HUDView", "BtnDebug")) << "hidden until debug mode is armed";
    GameManager::Instance()->EnableDebugMode();
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnDebug"));
    // The view can exist before the UI takes taps, so both conditions are awaited.
    ASSERT_TRUE(s.RunUntil([&] { return Debug() && UIManager::Instance()->IsReady(); }));
    DebugView* dv = Debug();
    HUDView* hud = UIManager::Instance()->GetActiveView<HUDView>(UILayer::FOREGROUND);
    EXPECT_EQ(dv->Hud(), hud) << "opened with Init(hud)";
    EXPECT_FALSE(dv->IsConsoleShown());
    EXPECT_FALSE(s.Button("DebugView", "BtnRun")) << "the console panel starts hidden";

    ASSERT_TRUE(s.Tap("DebugView", "BtnConsole"));
    EXPECT_TRUE(dv->IsConsoleShown());
    ASSERT_TRUE(TapCommandField(s));
    // Typing goes to the field tapped just before; enter follows in a frame of its own, once the
    // text is in.
    s.Frame({"type set_res 3 4"});
    s.Frame({"key enter"});
    s.Frames(2);
    EXPECT_EQ(s.World().GetInput().ScreenSize().x, 1080);
    EXPECT_EQ(s.World().GetInput().ScreenSize().y, 1440);
    // The log gets two lines for one command: the typed line echoed in cyan, then its answer in
    // white.
    EXPECT_NE(dv->BuiltText().find("<color=#00FFFF>set_res 3 4</color>\n"), std::string::npos);
    EXPECT_NE(dv->BuiltText().find("<color=#FFFFFF>resolution 1080x1440</color>\n"), std::string::npos);
    EXPECT_EQ(dv->logText->Text(), dv->BuiltText());

    // An error line shows red; a message with colour markup of its own cannot recolour the log.
    s.Frame({"type set_res 3 0"});
    // There was no new tap before this line, so the field has to keep taking text after an enter.
    s.Frame({"key enter"});
    EXPECT_NE(dv->BuiltText().find("<color=#FF0000>set_res: the ratio 3/0"), std::string::npos);
    // The message closes the log's own colour tag and opens another. Only the raw sequence is
    // searched for, so the test does not fix how the markup is made harmless.
    GameManager::Instance()->GetTerminal()->Log(engine::console::LogType::Message, "x</color><color=#00FF00>y");
    EXPECT_EQ(dv->BuiltText().find("</color><color=#00FF00>y"), std::string::npos);

    // The coin counter follows the balance.
    s.Frame({"type add_money 40"});
    s.Frame({"key enter"});
    EXPECT_EQ(MetaController::Instance()->Money(), 40);
    EXPECT_TRUE(MetaController::Instance()->MoneyChangeEvent) << "set in the scene";
    // Counts the coins directly under the debug view at the moment of the call, so it can be
    // polled while they fly.
    auto coins = [&] {
        int n = 0;
        for (engine::Node* c : dv->GetNode()->Children()) n += c->Name() == "FlyingCoin";
        return n;
    };
    // One coin for the whole change of 40, not one for each unit.
    EXPECT_EQ(coins(), 1) << "a coin flies to the counter";
    // The balance is 40 at once, but the label on screen may reach it some frames later, hence the
    // wait.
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
    // Taken while the view is still open, with its console panel already hidden. The count must
    // drop by exactly one on closing, so hiding the panel must not unsubscribe the view.
    const size_t listeners = engine::console::LogBuffer::Shared().ListenerCount();
    ASSERT_TRUE(s.Tap("DebugView", "BtnClose"));
    // The view is unloaded here, so dv must not be used after this point.
    ASSERT_TRUE(s.RunUntil([&] { return !Debug() && UIManager::Instance()->IsReady(); }));
    EXPECT_EQ(engine::console::LogBuffer::Shared().ListenerCount(), listeners - 1) << "unsubscribed when unloaded";
    engine::console::CommandRegistry::Shared().Clear();
}


// What a tester reads after each typed line: the command's answer, at the bottom of the log, however
// the screen changed shape under it.
TEST(DebugViewTest, TypedCommandsAnswerAndTheLogStaysAtTheBottom) {
    engine::console::CommandRegistry::Shared().Clear();
    PlaySession s(31, Orvex::AdsMode::Instant, "debuglog");
    ASSERT_TRUE(s.WaitForAim());
    GameManager::Instance()->EnableDebugMode();
    ASSERT_TRUE(s.TapWhenReady("HUDView", "BtnDebug"));
    ASSERT_TRUE(s.RunUntil([&] { return Debug() && UIManager::Instance()->IsReady(); }));
    DebugView* dv = Debug();
    ASSERT_TRUE(s.Tap("DebugView", "BtnConsole"));
    ASSERT_TRUE(TapCommandField(s));
    engine::ui::ScrollArea* scroll = dv->logScrollRect.Get();
    ASSERT_NE(scroll, nullptr);

    struct Case {
        std::string line;
        std::vector<std::string> answers;  // shell lines the log must show
        float screenHeight;
    };
    // Order matters. help comes first because its long list makes the log overflow its area from
    // the first case on, and reset_res answers differently before and after a set_res. The log
    // keeps earlier answers, so each expected text has to differ from those of the cases before
    // it. A leading > and a closing tag pin both ends of an answer.
    const std::vector<Case> cases = {
        {"help", {"\n  goto <board 1-20> [unused] - Go to episode\n", "\n  set_res <width> <height> - Set resolution\n",
                  "\n  reset_res - Reset resolution\n"}, 1920},
        {"reset_res", {">resolution unchanged: set_res has not changed it</color>"}, 1920},
        {"set_res 3 4", {">resolution 1080x1440</color>"}, 1440},
        {"help set_res", {">set_res <width> <height>: Set resolution (2 arguments)</color>"}, 1440},
        {"reset_res", {">resolution 1080x1920 restored</color>"}, 1920},
        {"set_res 9 16", {">resolution 1080x1920 unchanged: the screen already has that ratio</color>"}, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.Frame({"type " + c.line});
        s.Frame({"key enter"});
        // The scroll range depends on the new text and the new screen height, so a few frames are
        // drawn before it is read.
        s.Drawn(3);
        for (const std::string& answer : c.answers) EXPECT_NE(dv->BuiltText().find(answer), std::string::npos) << answer;
        EXPECT_EQ(s.World().GetInput().ScreenSize().y, c.screenHeight);
        // If the log fitted its area, both scroll values could be 0 and the check for the bottom
        // would prove nothing.
        EXPECT_GT(scroll->MaxScroll(), 0.0f) << "the log is longer than its area";
        EXPECT_FLOAT_EQ(scroll->Scroll(), scroll->MaxScroll()) << "not at the bottom";
    }
    engine::console::CommandRegistry::Shared().Clear();
}
