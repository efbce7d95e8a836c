/*
 * Steps a PhysicsWorld through World::RunFrame and checks resting, contacts, triggers, layers,
 * queries, bad input and interpolation. The fixture registers the physics as a system of its world
 * and offers helpers for a floor, boxes and a number of frames. Recorder components count the
 * calls they get and keep the last contact. Frames are mostly 0.02, one fixed step each, so frame
 * counts double as step counts. Objects that a step may free are counted through variables outside
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

// Counts contact calls; optionally destroys whatever it touches.
class Recorder : public Component {
public:
    int contacts = 0;
    int triggers = 0;
    // Read at each contact, so a test can let things settle first and switch it on later.
    bool destroyOther = false;
    int* tally = nullptr;  // also counted here, where it outlives a destroyed recorder
    // A copy, but the nodes and bodies it points to are not kept alive by it.
    Contact last;
    void OnContact(const Contact& c) override {
        ++contacts;
        if (tally) ++*tally;
        last = c;
        if (destroyOther) GetWorld().Destroy(c.otherNode);
    }
    void OnTriggerContact(const Contact& c) override {
        ++triggers;
        last = c;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Declared before the physics, which is built on its address and so must be destroyed first.
    World world;
    PhysicsWorld physics{&world};

    PhysicsTest() {
        world.CreateScene("Test");
        world.AddSystem(&physics);
    }
    // Runs before the members are destroyed, so the world does not keep a pointer to a dead
    // system.
    ~PhysicsTest() override { world.RemoveSystem(&physics); }

    Node* Floor(int layer = 0) {
        Node* n = world.CreateNode("Floor");
        n->SetLayer(layer);
        // The floor is 1 thick, so its centre at -0.5 puts the top at y 0. A unit box at rest on
        // it has its centre at 0.5.
        n->SetPosition({0, -0.5f, 0});
        n->AddComponent<BoxCollider>()->size = {20, 1, 20};
        return n;
    }
    Rigidbody* Box(const char* name, Vec3 pos, int layer = 0) {
        Node* n = world.CreateNode(name);
        n->SetLayer(layer);
        n->SetPosition(pos);
        n->AddComponent<BoxCollider>();
        return n->AddComponent<Rigidbody>();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.RunFrame(0.02f);
    }
};

TEST_F(PhysicsTest, FallingBoxComesToRestOnFloorAndSleeps) {
    Floor();
    Rigidbody* box = Box("Box", {0, 3, 0});
    // Six seconds, enough to fall, settle and then lie still long enough to sleep.
    Run(300);
    EXPECT_NEAR(box->GetNode()->Position().y, 0.5f, 0.03f);
    EXPECT_TRUE(box->IsSleeping());
    EXPECT_LT(box->Velocity().Length(), 0.01f);

    // A velocity change wakes it.
    box->AddVelocityChange({0, 0, 2});
    // Checked before the next step: the call itself must wake the box, or the new velocity would
    // have no effect.
    EXPECT_FALSE(box->IsSleeping());
    Run(5);
    EXPECT_GT(box->GetNode()->Position().z, 0.05f);
}

TEST_F(PhysicsTest, VelocityChangeIgnoresMass) {
    physics.SetGravity({0, 0, 0});
    for (float mass : {0.05f, 1.0f, 80.0f}) {
        // Spreads the boxes along x, at 0.5, 10 and 800, so they cannot touch each other.
        Rigidbody* box = Box("Box", {mass * 10, 0, 0});
        box->mass = mass;
        box->AddVelocityChange({0, 1, 5});
        Run(1);
        // If the change were treated as an impulse, a mass of 0.05 would turn 5 into 100.
        EXPECT_NEAR(box->Velocity().z, 5.0f, 1e-4f) << "mass " << mass;
        EXPECT_NEAR(box->Velocity().y, 1.0f, 1e-4f) << "mass " << mass;
    }
}

TEST_F(PhysicsTest, KinematicSwitchAtRunTimeHoldsThenResumesFalling) {
    Rigidbody* box = Box("Box", {0, 10, 0});
    Run(10);
    // The box must really be falling, or the zero velocity further down would prove nothing.
    ASSERT_LT(box->Velocity().y, -1.0f);
    box->SetKinematic(true);
    const Vec3 held = box->GetNode()->Position();
    EXPECT_EQ(box->Position(), held);
    Run(20);
    // Compared exactly: a kinematic body must not drift at all.
    EXPECT_EQ(box->GetNode()->Position(), held);
    EXPECT_EQ(box->Velocity(), Vec3{});
    EXPECT_TRUE(box->IsKinematic());

    // Code moves a kinematic body through its node.
    box->GetNode()->SetPosition(held + Vec3{1, 0, 0});
    Run(1);
    // The body takes over the node's pose at the next step, the reverse of a dynamic body.
    EXPECT_NEAR(box->Position().x, held.x + 1, 1e-5f);

    box->SetKinematic(false);
    Run(10);
    // Falling starts again from the place the node was moved to, not from where the switch was
    // made.
    EXPECT_LT(box->GetNode()->Position().y, held.y - 0.1f);
    EXPECT_NEAR(box->GetNode()->Position().x, held.x + 1, 1e-4f);
}

TEST_F(PhysicsTest, ContactEveryStepOnBothSidesWhileTouching) {
    Node* floor = Floor();
    auto* floorRec = floor->AddComponent<Recorder>();
    Rigidbody* box = Box("Box", {0, 0.5f, 0});
    auto* boxRec = box->GetNode()->AddComponent<Recorder>();
    Run(150);  // settled and asleep: still touching
    ASSERT_TRUE(box->IsSleeping());
    // Baselines, because the number of calls during settling is not fixed.
    int f0 = floorRec->contacts, b0 = boxRec->contacts;
    Run(10);
    // One call a step even when several points touch, and sleep does not stop the calls.
    EXPECT_EQ(floorRec->contacts - f0, 10);
    EXPECT_EQ(boxRec->contacts - b0, 10);
    EXPECT_EQ(boxRec->last.otherNode, floor);
    // The floor has a collider but no Rigidbody, so its side of the contact is null.
    EXPECT_EQ(boxRec->last.otherRigidbody, nullptr);
    EXPECT_EQ(floorRec->last.otherRigidbody, box);
    // Each side gets the normal turned towards itself: up for the box, down for the floor.
    EXPECT_GT(boxRec->last.normal.y, 0.9f);  // pushes the box up
    EXPECT_LT(floorRec->last.normal.y, -0.9f);

    world.Destroy(box->GetNode());
    // Read after Destroy but before the next step, so even one more call about the destroyed box
    // would show.
    f0 = floorRec->contacts;
    Run(5);
    EXPECT_EQ(floorRec->contacts, f0);
    EXPECT_EQ(physics.BodyCount(), 0);
}

TEST_F(PhysicsTest, HandlerDestroyingTheOtherStopsItsCall) {
    Node* floor = Floor();
    auto* floorRec = floor->AddComponent<Recorder>();
    Rigidbody* box = Box("Box", {0, 0.5f, 0});
    auto* boxRec = box->GetNode()->AddComponent<Recorder>();
    Run(3);
    ASSERT_GT(floorRec->contacts, 0);
    floorRec->destroyOther = true;
    // Both sides destroy, so the result does not depend on which one is called first.
    boxRec->destroyOther = true;
    // One of the two is freed by the end of the step: count where both can still be read.
    int calls = 0;
    // Set only now, so the contacts of the first three frames are left out.
    floorRec->tally = boxRec->tally = &calls;
    Run(1);
    // The first side called destroys the other, which must not hear of it.
    EXPECT_EQ(calls, 1);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhetherPairsCollide) {
    struct Case {
        bool collide;
        bool rests;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        // A fresh physics world for each case keeps the changed layer matrix away from the
        // fixture's. The two are swapped so that just one of them steps the objects.
        PhysicsWorld local{&world};
        world.RemoveSystem(&physics);
        world.AddSystem(&local);
        local.SetLayerCollision(0, 3, c.collide);
        Node* floor = Floor(0);
        Rigidbody* box = Box("Box", {0, 1, 0}, 3);
        Run(60);
        // After 1.2 seconds a carried box is near 0.5, while one that passes through is far below
        // the floor.
        EXPECT_EQ(box->GetNode()->Position().y > 0.4f, c.rests) << "collide " << c.collide;
        world.Destroy(floor);
        world.Destroy(box->GetNode());
        // Frees both nodes while the local physics is still registered, since it is destroyed at
        // the end of this turn.
        Run(1);
        world.RemoveSystem(&local);
        world.AddSystem(&physics);
    }
}

TEST_F(PhysicsTest, LayerChangedAtRunTimeIsPickedUp) {
    // Switches off just the pair 0 and 4, so the box rests as long as it stays on layer 0.
    physics.SetLayerCollision(0, 4, false);
    Floor(0);
    Rigidbody* box = Box("Box", {0, 0.5f, 0}, 0);
    Run(100);
    ASSERT_NEAR(box->GetNode()->Position().y, 0.5f, 0.03f);
    box->GetNode()->SetLayer(4);
    // A sleeping box would stay in the air even with its floor contact gone.
    box->WakeUp();
    Run(60);
    EXPECT_LT(box->GetNode()->Position().y, -1.0f);
}

TEST_F(PhysicsTest, TriggerReportsOverlapWithoutPushing) {
    Node* zone = world.CreateNode("Zone");
    auto* col = zone->AddComponent<BoxCollider>();
    // The zone reaches from y -0.25 to 0.25, so the box starts above it and has to fall through.
    col->size = {4, 0.5f, 4};
    col->isTrigger = true;
    auto* zoneRec = zone->AddComponent<Recorder>();
    Rigidbody* box = Box("Box", {0, 2, 0});
    auto* boxRec = box->GetNode()->AddComponent<Recorder>();
    Run(60);
    EXPECT_GT(zoneRec->triggers, 0);
    EXPECT_GT(boxRec->triggers, 0);
    EXPECT_EQ(zoneRec->contacts + boxRec->contacts, 0);
    EXPECT_EQ(zoneRec->last.otherRigidbody, box);
    EXPECT_LT(box->GetNode()->Position().y, -2.0f);  // fell through
}

TEST_F(PhysicsTest, OverlapSphereHonoursMaskAndCapacity) {
    physics.SetGravity({0, 0, 0});
    for (int i = 0; i < 12; ++i) {
        // About a twelfth of a full turn. On a circle of 0.8 the balls sit some 0.41 apart, more
        // than their 0.3 diameter, so they do not touch.
        float a = float(i) * 0.5236f;
        Node* n = world.CreateNode("Ball");
        n->SetLayer(2);
        n->SetPosition({std::cos(a) * 0.8f, 0, std::sin(a) * 0.8f});
        n->AddComponent<SphereCollider>()->radius = 0.15f;
        n->AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 3; ++i) {
        Node* n = world.CreateNode("Other");
        n->SetLayer(5);
        n->SetPosition({0, float(i) * 0.3f - 0.3f, 0});
        // No Rigidbody here: the query has to find static colliders as well as bodies.
        n->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    }
    // On the wanted layer but out of reach, so mask 2 must give 12 and not 13.
    Box("Far", {10, 0, 0}, 2);
    Collider* buffer[32] = {};
    struct Case {
        uint32_t mask;
        int capacity;
        int expected;
    };
    // The count stops at the capacity: 12 balls are in reach, but room for 10 gives 10. Both masks
    // together give 12 + 3 = 15. An empty mask or no room gives 0.
    for (Case c : {Case{1u << 2, 10, 10}, Case{1u << 2, 32, 12}, Case{1u << 5, 32, 3},
                   Case{(1u << 2) | (1u << 5), 32, 15}, Case{0, 32, 0}, Case{1u << 2, 0, 0}}) {
        // No frame has run yet, so colliders must be found before the first step.
        int found = physics.OverlapSphere({0, 0, 0}, 1.0f, c.mask, buffer, c.capacity);
        EXPECT_EQ(found, c.expected) << "mask " << c.mask << " capacity " << c.capacity;
        // Only the first found entries belong to this query; later ones may be left from an
        // earlier case.
        for (int i = 0; i < found; ++i) EXPECT_TRUE(c.mask & (1u << buffer[i]->GetNode()->Layer()));
    }
}

struct LogCapture {
    std::vector<std::string> lines;
    int id;
    LogCapture() {
        id = log::AddSink(
            [](void* user, log::Level, std::string_view tag, std::string_view msg) {
                static_cast<LogCapture*>(user)->lines.push_back(std::string(tag) + " " + std::string(msg));
            },
            this);
    }
    ~LogCapture() { log::RemoveSink(id); }
    // Counts matching lines, not matches, so a line that has the text twice adds one.
    int Count(std::string_view what) const {
        int n = 0;
        for (auto& l : lines) n += l.find(what) != std::string::npos;
        return n;
    }
};

TEST_F(PhysicsTest, BadPoseIsLoggedAndKeptOutOfBullet) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second pose is finite but far out, so a check for NaN and infinity alone would let it
    // through.
    for (Vec3 bad : {Vec3{nan, 0, 0}, Vec3{0, 1e9f, 0}, Vec3{0, 0, std::numeric_limits<float>::infinity()}}) {
        physics.SetGravity({0, 0, 0});
        Rigidbody* box = Box("Box", {0, 5, 0});
        // Moves along z only, so y must still be 5 once the last good pose is back.
        box->SetVelocity({0, 0, 1});
        Run(2);
        LogCapture capture;
        box->GetNode()->SetPosition(bad);
        Run(3);
        // Three frames but one line: the node gets the good pose back, so the next frames have
        // nothing to report.
        EXPECT_EQ(capture.Count("[Physics]"), 1);
        Vec3 p = box->Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NEAR(p.y, 5.0f, 1e-4f);
        EXPECT_EQ(box->GetNode()->Position(), p);  // the node is given the good pose back
        world.Destroy(box->GetNode());
        Run(1);
    }
}

TEST_F(PhysicsTest, BadDesignerValuesFallBackWithOneLine) {
    LogCapture capture;
    Rigidbody* box = Box("Box", {0, 5, 0});
    box->mass = -3;
    box->GetNode()->GetComponent<BoxCollider>()->size = {1, 0, 1};
    // A refused velocity must leave the old one in place; stored NaN would also spoil the change
    // added next.
    box->SetVelocity({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    box->AddVelocityChange({0, 0, 2});
    Run(1);
    EXPECT_EQ(capture.Count("bad mass"), 1);
    EXPECT_EQ(capture.Count("size.y"), 1);
    EXPECT_EQ(capture.Count("SetVelocity"), 1);
    // The change arrives in full although mass, size and velocity were all bad. Gravity acts on y,
    // so z is a clear reading.
    EXPECT_NEAR(box->Velocity().z, 2.0f, 1e-4f);
}

// Deeply overlapping boxes are pushed apart at the recovery share the live world was given; a bad
// share is refused with a line and changes nothing.
TEST_F(PhysicsTest, OverlapIsUndoneAtTheWorldsRecoveryShare) {
    physics.SetGravity({0, 0, 0});
    // Returns the space between the two faces after three steps. Centres 0.6 apart less one box
    // width start it at -0.4, and negative means still overlapping.
    auto gapAfterThreeSteps = [&] {
        Rigidbody* a = Box("A", {0, 5, 0});
        Rigidbody* b = Box("B", {0.6f, 5, 0});  // 0.4 into each other
        Run(3);
        const float gap = b->Position().x - a->Position().x - 1.0f;
        world.Destroy(a->GetNode());
        world.Destroy(b->GetNode());
        // Frees the pair, so the next call does not place its boxes into the old ones.
        Run(1);
        return gap;
    };
    // The share is static and outlives a test, so it is reset here and again at the end.
    PhysicsWorld::ResetPenetrationRecovery();
    const float bullets = gapAfterThreeSteps();
    PhysicsWorld::SetPenetrationRecovery(0.8f);
    const float fast = gapAfterThreeSteps();
    EXPECT_LT(bullets, -0.15f);  // half of the overlap still there
    // Undoing 0.8 of the overlap at each step would leave roughly 0.4 x 0.2 x 0.2 x 0.2, about
    // 0.003.
    EXPECT_GT(fast, -0.05f);
    {
        LogCapture capture;
        // NaN, zero, a negative share and one above 1 must each give their own line, hence the
        // count of 4.
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.5f, 1.5f})
            PhysicsWorld::SetPenetrationRecovery(bad);
        EXPECT_EQ(capture.Count("penetration recovery"), 4);
    }
    // The same gap as before shows that 0.8 is still in force after the four refusals.
    EXPECT_NEAR(gapAfterThreeSteps(), fast, 1e-4f);
    PhysicsWorld::ResetPenetrationRecovery();
}

TEST_F(PhysicsTest, InterpolatedPoseBlendsStepsWithoutTouchingTheNode) {
    physics.SetGravity({0, 0, 0});
    Rigidbody* box = Box("Box", {0, 0, 0});
    box->interpolate = true;
    box->SetVelocity({1, 0, 0});
    world.RunFrame(0.01f);  // no step yet
    world.RunFrame(0.01f);  // one step
    world.RunFrame(0.01f);  // half a step left over
    EXPECT_NEAR(physics.InterpolationAlpha(), 0.5f, 1e-3f);
    EXPECT_NEAR(box->GetNode()->Position().x, 0.02f, 1e-5f);  // gameplay sees the step pose
    // Halfway between the poses before and after the step, 0 and 0.02.
    EXPECT_NEAR(box->InterpolatedPose(physics.InterpolationAlpha()).position.x, 0.01f, 1e-4f);
    world.RunFrame(0.01f);
    EXPECT_NEAR(physics.InterpolationAlpha(), 0.0f, 1e-3f);
    // The second step took the body from 0.02 to 0.04. Alpha 0 gives the older pose, so the drawn
    // pose trails the node by one step.
    EXPECT_NEAR(box->InterpolatedPose(0).position.x, 0.02f, 1e-4f);
}

TEST_F(PhysicsTest, ColliderOnChildNodeIsPartOfTheBodyAndBothNodesHear) {
    Floor();
    Node* root = world.CreateNode("Body");
    root->SetPosition({0, 2, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    auto* rootRec = root->AddComponent<Recorder>();
    Node* child = world.CreateNode("Shape", root);
    // The shape is 0.5 high and centred 0.25 below the root, so its underside is 0.5 below. The
    // root therefore rests at y 0.5.
    child->SetLocalPosition({0, -0.25f, 0});
    child->AddComponent<BoxCollider>()->size = {1, 0.5f, 1};
    auto* childRec = child->AddComponent<Recorder>();
    Run(150);
    EXPECT_NEAR(root->Position().y, 0.5f, 0.03f);
    EXPECT_GT(rootRec->contacts, 0);
    // Each contact is reported once to the node with the collider and once to the node with the
    // body.
    EXPECT_EQ(rootRec->contacts, childRec->contacts);
    // The child has no Rigidbody of its own; its collider belongs to the one on its parent.
    EXPECT_EQ(childRec->last.thisCollider->AttachedRigidbody(), rb);
    // Just the floor: the child's collider joined the body and did not become a static object.
    EXPECT_EQ(physics.StaticCount(), 1);
}

}  // namespace
