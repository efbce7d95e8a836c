/*
 * Drives UIManager with small view templates from the test data folder and checks the order in
 * which views load, show, activate, hide and unload. The views are built from templates by name,
 * so they report to the running test through a global trace of "label.event" strings, which tests
 * empty between steps to look at one transition alone. A push without an animation finishes inside
 * the call; an animated one needs frames, and commands given meanwhile wait in the manager's
 * queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "ui/RegisterUiComponents.h"
#include "ui/UIManager.h"
#include "ui/UIView.h"

namespace {

// Points at the running test's trace, and is null outside a test, when T records nothing.
std::vector<std::string>* gTrace = nullptr;

// The lifecycle hooks only record. The two animation methods record and then call the base, which
// does the actual playing, so the trace shows when an animation was asked for and not when it
// ended.
class TraceView : public UIView {
public:
    std::string label = "?";
    // Adds label to the fields a template can set, after the base class's own. A template that
    // leaves it out traces as "?".
    void Fields(engine::FieldVisitor& v) override {
        UIView::Fields(v);
        v.Field("label", label);
    }
    void OnLoaded() override { T("OnLoaded"); }
    void OnShown() override { T("OnShown"); }
    void OnActivated() override { T("OnActivated"); }
    void OnDeactivated() override { T("OnDeactivated"); }
    void OnUnloaded() override { T("OnUnloaded"); }
    void OnBackAndroid() override { T("OnBackAndroid"); }
    void PlayShowAnimation() override {
        T("Show");
        UIView::PlayShowAnimation();
    }
    void PlayHideAnimation() override {
        T("Hide");
        UIView::PlayHideAnimation();
    }

private:
    void T(const char* what) {
        if (gTrace) gTrace->push_back(label + "." + what);
    }
};

// Has a frame routine of its own, so only the manager's routing reaches it; closes on back.
class SettingsLikeView : public UIView {
public:
    void OnBackAndroid() override { OnClose(); }

protected:
    void Update() override {}
};

class UIManagerTest : public ::testing::Test {
protected:
    // Both view types must be registered before a template naming them is loaded, and the asset
    // roots set before any load. UIManager::Instance() is asked for only after the manager's
    // template stands in the world, and one frame runs before a test gives its first command.
    void SetUp() override {
        engine::paths::SetAssetRoots({PD_TEST_DATA_DIR, PD_ASSETS_DIR});
        RegisterUiComponents();
        auto& r = engine::ComponentRegistry::Instance();
        r.Add<TraceView>("TraceView");
        r.Add<SettingsLikeView>("SettingsLikeView");
        gTrace = &trace;
        world.Instantiate(world.LoadTemplate("UI/UIManager").get());
        ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        world.RunFrame(0.02f);
    }
    // Members are destroyed in reverse order, so trace goes before world. With the pointer cleared
    // here, a view that reports while the world is torn down cannot write to the dead vector.
    void TearDown() override { gTrace = nullptr; }

    // For templates without a show animation only. The callback writes to a local, so it has to
    // run before PushView returns. The result is null when the push fails or the view is not a
    // TraceView.
    TraceView* Push(const std::string& name, UILayer layer = UILayer::FOREGROUND) {
        TraceView* got = nullptr;
        ui->PushView("UI/Views/" + name, layer, [&](UIView* v) { got = dynamic_cast<TraceView*>(v); });
        return got;
    }
    // Returns how many frames it took, at least 1 since a frame runs before the first look, or -1
    // when the limit is reached. The default of 300 frames is 6 s of game time.
    int RunUntilReady(int limit = 300) {
        for (int i = 1; i <= limit; ++i) {
            world.RunFrame(0.02f);
            if (ui->IsReady()) return i;
        }
        return -1;
    }
    // Hands over the trace and leaves it empty, so the next check sees later events only.
    std::vector<std::string> Take() { return std::exchange(trace, {}); }
    // GetTopView is queued like any other command, so call this only when the manager is ready;
    // during a transition the callback would come after the local is gone.
    UIView* Top(UILayer layer) {
        UIView* top = nullptr;
        ui->GetTopView(layer, [&](UIView* v) { top = v; });
        return top;
    }

    engine::World world;
    std::vector<std::string> trace;
    UIManager* ui = nullptr;
};

TEST_F(UIManagerTest, PushWithoutAnimationCompletesInsideTheCall) {
    std::vector<std::string> order;
    UIView* seen = nullptr;
    ui->PushView("UI/Views/Plain", UILayer::FOREGROUND, [&](UIView* v) {
        seen = v;
        // The trace is copied at the moment of the callback, which proves that OnActivated had
        // already been recorded by then.
        order = trace;
    });
    ASSERT_NE(seen, nullptr) << "callback before PushView returned";
    EXPECT_EQ(order, (std::vector<std::string>{"Plain.OnLoaded", "Plain.Show", "Plain.OnShown", "Plain.OnActivated"}));
    EXPECT_EQ(Top(UILayer::FOREGROUND), seen);
    EXPECT_TRUE(ui->IsReady());
    EXPECT_EQ(seen->GetLayer(), UILayer::FOREGROUND);
    EXPECT_EQ(seen->GetNode()->Parent()->Name(), "FOREGROUND");
}

TEST_F(UIManagerTest, SecondAnimatedPushIsQueuedAndActivatesBeforeTheFirstDeactivates) {
    TraceView* first = nullptr;
    TraceView* second = nullptr;
    ui->PushView("UI/Views/Anim1", UILayer::FOREGROUND, [&](UIView* v) { first = static_cast<TraceView*>(v); });
    ui->PushView("UI/Views/Anim2", UILayer::FOREGROUND, [&](UIView* v) { second = static_cast<TraceView*>(v); });
    // This query has its own variable, in scope for the whole test, because it is answered many
    // frames later. The two queued commands are the second push and this query; the first push is
    // already running.
    UIView* queuedTop = nullptr;
    ui->GetTopView(UILayer::FOREGROUND, [&](UIView* v) { queuedTop = v; });
    EXPECT_TRUE(ui->IsInTransition());
    EXPECT_EQ(ui->QueuedCommands(), 2u);
    EXPECT_EQ(first, nullptr) << "the show clip runs over frames";
    ASSERT_GT(RunUntilReady(), 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(queuedTop, second) << "the query queued behind the push sees its view";
    std::vector<std::string> t = Take();
    // Position of an event in the trace, or the trace's size if it never came.
    auto at = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) - t.begin(); };
    EXPECT_LT(at("Anim1.OnShown"), at("Anim2.OnLoaded")) << "the second waits for the first transition";
    EXPECT_LT(at("Anim2.OnActivated"), at("Anim1.OnDeactivated"));
}

// With nothing to pop the command is dropped at once: its callback does not run and the manager is
// left ready for the next one.
TEST_F(UIManagerTest, PopOnAnEmptyLayerDoesNothing) {
    bool called = false;
    ui->PopView(UILayer::OVERLAY, [&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(ui->IsReady());
}

TEST_F(UIManagerTest, PopViewOfAViewPopsTheTopOfItsLayer) {
    TraceView* a = Push("A");
    TraceView* c = Push("C");
    // A Ref turns false when its view is destroyed, which a raw pointer could not show.
    engine::Ref<UIView> refA = a, refC = c;
    bool called = false;
    // The view passed in only selects the layer. The one named here lies below the top, yet the
    // top is what goes.
    ui->PopView(a, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(refC) << "the top went";
    EXPECT_TRUE(refA);
    EXPECT_EQ(Top(UILayer::FOREGROUND), a);
}

TEST_F(UIManagerTest, FullScreenWalkHidesDownToTheNextFullScreenAndBack) {
    TraceView* a = Push("A");
    TraceView* b = Push("B");
    TraceView* c = Push("C");
    EXPECT_FALSE(a->IsActive()) << "B hid A";
    // Drops the trace of the first three pushes, so that the list below holds just the push and
    // pop of D.
    Take();
    Push("D");
    EXPECT_FALSE(c->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(a->IsActive());
    // Popping D wakes the views below it down to and including B, the next full-screen one, and
    // stops there. B and C are switched on and off without any Hide or Show entry. OnActivated and
    // OnDeactivated reach only C, because they follow who is on top and not who is visible.
    ui->PopView(UILayer::FOREGROUND);
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(a->IsActive()) << "still under B";
    std::vector<std::string> t = Take();
    std::vector<std::string> expected = {"D.OnLoaded", "D.Show", "D.OnShown", "D.OnActivated", "C.OnDeactivated",
                                         "C.OnActivated", "D.OnDeactivated", "D.Hide", "D.OnUnloaded"};
    EXPECT_EQ(t, expected);
}

TEST_F(UIManagerTest, ShowDefaultFalseViewPlaysHideAndShowAndStaysActive) {
    TraceView* soft = nullptr;
    ui->PushView("UI/Views/Soft", UILayer::FOREGROUND, [&](UIView* v) { soft = static_cast<TraceView*>(v); });
    ASSERT_GT(RunUntilReady(), 0);
    // Drops the Soft view's own opening Show, which the search for "Soft.Show" would otherwise
    // find first.
    Take();
    ui->PushView("UI/Views/AnimFull", UILayer::FOREGROUND);
    ASSERT_GT(RunUntilReady(), 0);
    EXPECT_TRUE(soft->IsActive());
    ui->PopView(UILayer::FOREGROUND);
    ASSERT_GT(RunUntilReady(), 0);
    std::vector<std::string> t = Take();
    auto at = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) - t.begin(); };
    // A missing event sits at t.size(), so these two asserts make sure both happened before their
    // order is compared.
    ASSERT_LT(at("Soft.Hide"), std::ptrdiff_t(t.size()));
    ASSERT_LT(at("Soft.Show"), std::ptrdiff_t(t.size()));
    EXPECT_LT(at("Soft.Show"), at("AnimFull.Hide")) << "uncovered views show before the full-screen view hides";
    EXPECT_TRUE(soft->IsActive());
}

// The back key reaches a view by two ways: the view's own check in its frame routine, and the
// manager's routing to the topmost layer in use. Counting OnBackAndroid tells them apart: 1 while
// a transition makes the manager drop the key, 2 when both ways work.
TEST_F(UIManagerTest, BackKeyRouting) {
    // Lost during a transition.
    ui->PushView("UI/Views/Anim1", UILayer::OVERLAY);
    Take();
    world.GetInput().QueueBackKey();
    world.RunFrame(0.02f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Anim1.OnBackAndroid"), 1) << "only the view's own check";
    ASSERT_GT(RunUntilReady(), 0);
    Take();

    // A splash-like view on OVERLAY takes it; FOREGROUND never hears.
    ui->PushView("UI/Views/Settings", UILayer::FOREGROUND);
    world.GetInput().QueueBackKey();
    world.RunFrame(0.02f);
    // The settings view would have closed on a back key, so its still being there shows that the
    // manager passed the key to OVERLAY alone.
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Anim1.OnBackAndroid"), 2) << "own check and the manager";

    // With OVERLAY empty the settings view closes itself.
    ui->PopView(UILayer::OVERLAY);
    ASSERT_GT(RunUntilReady(), 0);
    world.GetInput().QueueBackKey();
    world.RunFrame(0.02f);
    EXPECT_TRUE(ui->IsLayerEmpty(UILayer::FOREGROUND));
}

TEST_F(UIManagerTest, GetActiveViewFindsTheLowestMatch) {
    TraceView* a = Push("A");
    Push("C");
    // The search goes from the bottom up and returns the first active view of the wanted type, not
    // the topmost one. No match and an empty layer both give null.
    EXPECT_EQ(ui->GetActiveView<TraceView>(UILayer::FOREGROUND), a);
    EXPECT_EQ(ui->GetActiveView<SettingsLikeView>(UILayer::FOREGROUND), nullptr);
    EXPECT_EQ(ui->GetActiveView<TraceView>(UILayer::OVERLAY), nullptr);
}

TEST_F(UIManagerTest, FadesRunOnUnscaledTimeAtTimeScaleZero) {
    world.GetTime().timeScale = 0;
    engine::ui::Image* overlay = ui->overlay.Get();
    ASSERT_NE(overlay, nullptr);
    // StartRoutine runs the routine up to its first wait, so the overlay is already on, at alpha
    // 0, before any frame.
    auto done = ui->StartRoutine(ui->FadeInOverlay());
    EXPECT_TRUE(overlay->GetNode()->ActiveSelf());
    EXPECT_FLOAT_EQ(overlay->GetColor().a, 0.0f) << "the first step shows 0";
    int frames = 0;
    // The frame limit ends the loop should the fade stand still at time scale 0. The count carries
    // on into the fade-out loop, whose limit of 200 covers both.
    while (!done->done && frames < 100) {
        world.RunFrame(0.02f);
        ++frames;
    }
    EXPECT_GE(frames, 12);  // 0.25 s at 0.02 s a frame, give or take a step
    EXPECT_LE(frames, 14);
    EXPECT_FLOAT_EQ(overlay->GetColor().a, 1.0f);
    done = ui->StartRoutine(ui->FadeOutOverlay());
    while (!done->done && frames < 200) {
        world.RunFrame(0.02f);
        ++frames;
    }
    EXPECT_FALSE(overlay->GetNode()->ActiveSelf());
}

// The first two templates yield no view, so the push is given up inside the call and its callback
// never runs. The third has a view whose show clip never reports its end; the manager must move on
// by itself within RunUntilReady's limit and count the view as shown.
TEST_F(UIManagerTest, BrokenTemplatesNeverHoldTheManager) {
    bool called = false;
    for (const char* path : {"UI/Views/Missing", "UI/Views/NoView"}) {
        ui->PushView(path, UILayer::FOREGROUND, [&](UIView*) { called = true; });
        EXPECT_TRUE(ui->IsReady()) << path;
    }
    ui->PushView("UI/Views/NoEnd", UILayer::FOREGROUND, [&](UIView*) { called = true; });
    EXPECT_GT(RunUntilReady(), 0) << "a show clip without its end event";
    EXPECT_TRUE(called) << "only the view that exists reaches its callback";
    EXPECT_EQ(ui->ViewCount(UILayer::FOREGROUND), 1u);
}

TEST_F(UIManagerTest, WaitForReadyEndsWhenTheQueueDrains) {
    ui->PushView("UI/Views/Anim1", UILayer::FOREGROUND);
    ui->PushView("UI/Views/Anim2", UILayer::FOREGROUND);
    auto done = ui->StartRoutine(ui->WaitForReady());
    EXPECT_FALSE(done->done);
    EXPECT_GT(RunUntilReady(), 0);
    // One more frame lets the waiting routine look again after the queue has drained, whichever of
    // the two ran first in the last frame.
    world.RunFrame(0.02f);
    EXPECT_TRUE(done->done);
}

}  // namespace
