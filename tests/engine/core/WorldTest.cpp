/*
 * Drives a World frame by frame and checks the order of component hooks, object lifetime,
 * templates and scenes. Probe components and StepSystem write each hook call to a shared trace
 * through gTrace, which the fixture points at its own vector during a test. Tests build objects,
 * often clear the trace to drop the creation hooks, run frames and compare what is left. Destroyed
 * objects are freed at the end of a frame, so later checks go through Ref handles or locals rather
 * than raw pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Null outside a test, so hooks that run while the fixture's world is torn down record nothing.
std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& s) {
    if (gTrace) gTrace->push_back(s);
}

// Traces each hook under its current label. A label set after AddComponent comes too late for
// Awake and OnEnable, which then trace as "?".
struct Probe : Component {
    float speed = 1;
    std::string label = "?";
    Ref<Node> target;
    int updates = 0, fixed = 0;
    // Lets a test act from inside Update, for instance to create or destroy objects in mid-frame.
    std::function<void(Probe&)> onUpdate;
    void Fields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("target", target);
    }
    void Awake() override { Trace(label + ".Awake"); }
    void OnEnable() override { Trace(label + ".OnEnable"); }
    void Start() override { Trace(label + ".Start"); }
    void FixedUpdate() override {
        ++fixed;
        Trace(label + ".Fixed");
    }
    void Update() override {
        ++updates;
        Trace(label + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Trace(label + ".Late"); }
    void OnDisable() override { Trace(label + ".OnDisable"); }
    void OnDestroy() override { Trace(label + ".OnDestroy"); }
};

struct StepSystem : System {
    void FixedStep(float) override { Trace("sim"); }
    void Render() override { Trace("render"); }
};

// Collects log lines while in scope. The sink holds this object's address, so a capture must stay
// where it was built; the destructor removes the sink before the lines go away.
struct LogCapture {
    std::vector<std::string> lines;
    int id;
    LogCapture() {
        id = log::AddSink([](void* u, log::Level, std::string_view tag, std::string_view msg) {
            static_cast<LogCapture*>(u)->lines.push_back(std::string(tag) + " " + std::string(msg));
        }, this);
    }
    ~LogCapture() { log::RemoveSink(id); }
    bool Has(const std::string& needle) const {
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates and scenes name component types by string, so Probe has to be registered
        // before one that uses it is loaded.
        ComponentRegistry::Instance().Add<Probe>("Probe");
        paths::SetAssetRoots({PD_TEST_DATA_DIR});
        gTrace = &trace;
    }
    void TearDown() override { gTrace = nullptr; }
    Probe* Make(const std::string& label, Node* parent = nullptr) {
        Node* n = world.CreateNode(label, parent);
        auto* p = n->AddComponent<Probe>();
        p->label = label;  // set after Awake traced "?": tests that care about names set it via templates
        return p;
    }
    // Declared before the world, so it is destroyed after it.
    std::vector<std::string> trace;
    World world;
};

TEST_F(WorldTest, FrameRunsHooksInOrderAndStartBeforeFirstUpdate) {
    StepSystem sys;
    world.AddSystem(&sys);
    Make("a");
    trace.clear();
    world.RunFrame(0.02f);
    // A frame of 0.02 is exactly one fixed step, so "a.Fixed" and "sim" appear once each. Start
    // comes before even the fixed step.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Start", "a.Fixed", "sim", "a.Update", "a.Late", "render"}));
    // The system is a local and dies before the fixture's world, so it must be taken out first.
    world.RemoveSystem(&sys);
}

TEST_F(WorldTest, ObjectMadeDuringUpdateStartsNextFrame) {
    Probe* a = Make("a");
    Probe* b = nullptr;
    a->onUpdate = [&](Probe&) {
        // The guard makes a single object; without it, the second frame would create another and
        // overwrite b.
        if (!b) {
            b = Make("b");
        }
    };
    world.RunFrame(0.02f);
    EXPECT_EQ(b->updates, 0);
    world.RunFrame(0.02f);
    EXPECT_EQ(b->updates, 1);
}

TEST_F(WorldTest, FixedStepsFollowScaledTime) {
    Probe* a = Make("a");
    world.RunFrame(0.05f);  // 2 steps, 0.01 carried
    EXPECT_EQ(a->fixed, 2);
    world.RunFrame(0.01f);  // 0.02 owed: one more
    EXPECT_EQ(a->fixed, 3);
    world.GetTime().timeScale = 0;
    // At scale 0 no fixed time builds up, however many frames run.
    for (int i = 0; i < 10; ++i) world.RunFrame(0.02f);
    EXPECT_EQ(a->fixed, 3);
    world.GetTime().timeScale = 1;
    // At 0.02 a step this frame would owe 12 steps; the count stops at kMaxStepsPerFrame.
    world.RunFrame(0.25f);  // capped burst
    EXPECT_EQ(a->fixed, 3 + Time::kMaxStepsPerFrame);
}

TEST_F(WorldTest, DestroyReadsAbsentAtOnceAndFreesAtFrameEnd) {
    Probe* a = Make("a");
    Node* child = world.CreateNode("child", a->GetNode());
    Probe* c = child->AddComponent<Probe>();
    Ref<Probe> ra = a, rc = c;
    trace.clear();
    a->onUpdate = [&](Probe& self) {
        // Destroying the parent takes its child along, so both handles read as absent at once,
        // still inside this Update.
        self.GetWorld().Destroy(self.GetNode());
        EXPECT_FALSE(ra);
        EXPECT_FALSE(rc);
        EXPECT_EQ(self.label, "a");  // memory still valid within the frame
    };
    a->label = "a";
    c->label = "c";
    int childUpdates = 0;
    c->onUpdate = [&](Probe&) { ++childUpdates; };
    world.RunFrame(0.02f);
    // The child's update came after the parent destroyed it: it got none. (Both are freed by now,
    // so only what lives outside them is read.)
    EXPECT_EQ(childUpdates, 0);
    // No LateUpdate for destroyed objects; OnDestroy children first.
    std::vector<std::string> tail(trace.end() - 2, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"c.OnDestroy", "a.OnDestroy"}));
}

TEST_F(WorldTest, DeactivationRunsDisableAndStopsUpdates) {
    Probe* a = Make("a");
    a->label = "a";
    // Uses up Start and the first Update, so the trace below holds only what deactivation causes.
    world.RunFrame(0.02f);
    trace.clear();
    a->GetNode()->SetActive(false);
    world.RunFrame(0.02f);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.OnDisable"}));
    trace.clear();
    a->GetNode()->SetActive(true);
    // Reactivation runs OnEnable inside SetActive, with no second Awake.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.OnEnable"}));
    // Still the one update from the first frame: the inactive frame added none, and no frame has
    // run since reactivation.
    EXPECT_EQ(a->updates, 1);
}

TEST_F(WorldTest, InactiveAtCreationAwakensWhenFirstActivated) {
    Node* parent = world.CreateNode("p");
    // Done before the child exists, so the child is inactive through its parent although it was
    // never switched off itself.
    parent->SetActive(false);
    Node* n = world.CreateNode("n", parent);
    auto* p = n->AddComponent<Probe>();
    EXPECT_TRUE(trace.empty());
    parent->SetActive(true);
    // The held-back hooks run inside SetActive, before the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
    world.RunFrame(0.02f);
    EXPECT_EQ(p->updates, 1);
}

TEST_F(WorldTest, TemplateSetsFieldsAndReferencesBeforeCreationHooks) {
    auto t = world.LoadTemplate("T/Probe");
    ASSERT_TRUE(t);
    Node* root = world.Instantiate(t.get(), Vec3{5, 0, 0}, Quat::Identity());
    ASSERT_TRUE(root);
    auto* p = root->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    // The reference must lead to this instance's own child, not to anything held by the template.
    EXPECT_EQ(p->target.Get(), root->FindChild("Child"));
    // The root was placed at x 5, so the child's offset of 1 puts it at 6.
    EXPECT_EQ(root->FindChild("Child")->Position(), (Vec3{6, 2, 3}));
    // Awake already sees the label "a", which Make cannot achieve. The parent's two hooks finish
    // before the child's begin.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    EXPECT_EQ(world.LoadTemplate("T/Probe"), t) << "templates are cached";
}

TEST_F(WorldTest, BadTemplatesLogAndDegrade) {
    LogCapture logs;
    EXPECT_EQ(world.LoadTemplate("T/Broken"), nullptr);
    EXPECT_TRUE(logs.Has("not valid JSON"));
    EXPECT_EQ(world.LoadTemplate("T/Missing"), nullptr);
    logs.lines.clear();
    EXPECT_EQ(world.LoadTemplate("T/Missing"), nullptr);
    EXPECT_TRUE(logs.lines.empty()) << "a missing path is cached as missing";

    // Faults cost just the part they sit in: the unknown component is left out, the wrongly typed
    // speed keeps its default of 1, and the valid label is applied. The temporary template handle
    // lives until Instantiate returns.
    Node* n = world.Instantiate(world.LoadTemplate("T/BadFields").get());
    ASSERT_TRUE(n);
    EXPECT_TRUE(logs.Has("unknown component type 'NoSuchThing'"));
    EXPECT_TRUE(logs.Has("'speed' expects a number"));
    auto* p = n->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p->speed, 1.0f);
    EXPECT_EQ(p->label, "kept");
}

TEST_F(WorldTest, ScenesLoadAdditivelyOverFramesAndUnload) {
    // Scenes are listed by path but loaded below by their last part, so "One" finds "Scenes/One".
    world.SetBuildList({"Scenes/Boot", "Scenes/One", "Scenes/Bad"});
    Scene* main = world.CreateScene("Main");
    auto op = world.LoadSceneAsync("One");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->IsDone());
    world.RunFrame(0.02f);
    ASSERT_TRUE(op->IsDone());
    Scene* one = op->GetScene();
    EXPECT_EQ(one->Name(), "One");
    EXPECT_EQ(one->RootObjects().size(), 2u);
    // The load adds to what is there and leaves Main the active scene.
    EXPECT_EQ(world.ActiveScene(), main);
    std::vector<Probe*> found;
    world.FindObjectsOfType(found);
    EXPECT_EQ(found.size(), 3u);

    // After the unload the raw pointer dangles; the handle can still be asked.
    Ref<Scene> oneRef = one;
    auto un = world.UnloadSceneAsync(one);
    ASSERT_TRUE(un);
    // Unloading may take several frames; the bound makes a stuck unload fail the check instead of
    // looping forever.
    for (int i = 0; i < 3 && !un->IsDone(); ++i) world.RunFrame(0.02f);
    EXPECT_TRUE(un->IsDone());
    EXPECT_FALSE(oneRef);
    // Holds pointers to destroyed Probes by now, so it is emptied before the new search.
    found.clear();
    world.FindObjectsOfType(found);
    EXPECT_TRUE(found.empty());

    LogCapture logs;
    // A listed scene that does not parse still gives an operation, which completes with a log
    // line. A name outside the list gives null straight away.
    auto bad = world.LoadSceneAsync("Bad");
    world.RunFrame(0.02f);
    EXPECT_TRUE(bad->IsDone());
    EXPECT_TRUE(logs.Has("does not parse"));
    EXPECT_EQ(world.LoadSceneAsync("Nope"), nullptr);
}

TEST_F(WorldTest, PersistentObjectsSurviveUnload) {
    world.SetBuildList({"Scenes/Boot", "Scenes/One"});
    auto op = world.LoadSceneAsync("One");
    world.RunFrame(0.02f);
    Node* keep = op->GetScene()->RootObjects()[0];
    // Must come before the unload, which would otherwise take this root object with its scene.
    world.DontDestroyOnLoad(keep);
    Ref<Node> ref = keep;
    auto un = world.UnloadSceneAsync(op->GetScene());
    for (int i = 0; i < 3; ++i) world.RunFrame(0.02f);
    EXPECT_TRUE(un->IsDone());
    EXPECT_TRUE(ref);
}

}  // namespace
