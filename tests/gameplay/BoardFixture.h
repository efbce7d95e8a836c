// A small board for tests: a world with physics, a floor, a level built in code and driven by the
// headless frame loop, and the test-side view of the level's private state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RegisterPhysics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "gameplay/Block.h"
#include "gameplay/GameplaySound.h"
#include "gameplay/Level.h"
#include "gameplay/RegisterGameplayComponents.h"
#include "storage/OfflineData.h"
#include "storage/SaveDataClass.h"
#include "tests/support/TempPath.h"
#include "ui/UIView.h"

namespace Plumdrop {

// Reaches the level's private state the way only tests may.
struct LevelTestPeer {
    // Members handed out by reference can be written as well as read, so a test can set up a state
    // directly, such as MaxLevel(l) = 3 before a merge, without playing up to it.
    static int FindRandomBlockValue(Level& l) { return l.FindRandomBlockValue(); }
    static int& LastValue(Level& l) { return l.lastValue; }
    static bool& IsWin(Level& l) { return l.isWin; }
    static int& Score(Level& l) { return l._score; }
    static int& MaxLevel(Level& l) { return l.maxLevel; }
    static bool& ShowNewEmoji(Level& l) { return l.isShowNewEmoji; }
    static bool& FirstTime(Level& l) { return l.isFirstTime; }
    static void Save(Level& l) { l.OnSaveCurrentStatus(); }
    static void AttachHud(Level& l, UIView* v) { l.OnHUDViewLoaded(v); }
    // Sets the pointer alone; the block keeps the state it had, so a block from Put() stays free
    // while the level counts it as the active one.
    static void SetActive(Level& l, Block* b) { l.activeBlock = b; }
    static int LastOffer(const Level& l) { return l.lastOffer; }
    static int PendingOffer(const Level& l) { return l.willShowOfferAtLv; }
    static bool ShownAtt(const Level& l) { return l.hasShowATT; }
    static bool ShownRating(const Level& l) { return l.hasShowRatingGame; }
};

}  // namespace Plumdrop

namespace pdtest {

// Calls the level the way the host does, from the frame loop's own hooks.
class LevelDriver : public engine::Component {
public:
    engine::Ref<Plumdrop::Level> level;  // reads empty once the level is destroyed
    std::function<void()> afterFixed;  // after the blocks' step update, before the simulation

protected:
    void Update() override {
        if (level) level->UpdateLevel(GetWorld().GetTime().deltaTime);
    }
    void FixedUpdate() override {
        if (level) level->FixedUpdateLevel(engine::Time::kFixedDelta);
        if (afterFixed) afterFixed();
    }
    void LateUpdate() override {
        if (level) level->LateUpdateLevel(GetWorld().GetTime().deltaTime);
    }
};

// Stands in for the HUD and records what the level tells it. It derives from both UIView and
// LevelHud because the level is handed a plain UIView, while the calls recorded here belong to
// LevelHud.
class FakeHud : public UIView, public Plumdrop::LevelHud {
public:
    Plumdrop::Level* level = nullptr;
    // Starts at -1, which no score uses, so a test can tell "never told" from "told 0". OnScore
    // and ShowScore both write it, so it holds the latest of either.
    int scoreShown = -1;
    int smallerID = 0;
    std::vector<int> progress;
    int tutorialsDisabled = 0;
    void SetLevel(Plumdrop::Level* l) override { level = l; }
    // With a highest value of 3 the level is expected to pass 3 - 2 = 1 to SetSmallerID.
    int DetalSmallID() const override { return 2; }
    void SetSmallerID(int id) override { smallerID = id; }
    void OnSetProggressImage() override {}
    void OnScore(int s) override { scoreShown = s; }
    void ShowScore(int s) override { scoreShown = s; }
    void OnCheckProgressBar(int lv) override { progress.push_back(lv); }
    void OnDisableTutorial() override { ++tutorialsDisabled; }
};

// Keeps each sound call with its id in order of arrival; Count() matches on both, so the same call
// with another id is not counted.
struct SoundLog {
    std::vector<std::pair<Plumdrop::sound::Call, int>> calls;
    int Count(Plumdrop::sound::Call c, int id) const {
        int n = 0;
        for (auto& [call, i] : calls) n += (call == c && i == id);
        return n;
    }
};

// Base of the board tests. The constructor sets up the engine, then a test normally calls Floor()
// if blocks need something to rest on, MakeLevel(), Begin(), and after that Put() and Frames().
// The level, driver and node pointers are null until MakeLevel() and are not cleared when a test
// destroys the nodes.
class BoardTest : public ::testing::Test {
protected:
    engine::World world;
    // Declared after the world it points to, so it is destroyed first, while the world still
    // exists.
    engine::PhysicsWorld physics{&world};
    Plumdrop::Level* level = nullptr;
    LevelDriver* driver = nullptr;
    engine::Node* container = nullptr;
    engine::Node* startPoint = nullptr;
    engine::Node* losePos = nullptr;
    engine::Node* marker = nullptr;
    SoundLog sounds;
    std::string dataDir;

    BoardTest() {
        // A function-local static runs its initialiser once per process, while a new fixture is
        // constructed for each test; component types are therefore registered a single time.
        static bool registered = [] {
            engine::RegisterPhysicsComponents();
            engine::RegisterAnimComponents();
            RegisterGameplayComponents();
            return true;
        }();
        (void)registered;
        dataDir = pd::test::TestTempPath("pd-gameplay").string();
        // From here to the sound listener the settings are global rather than part of the world,
        // so each fixture sets them again. The fixed seed gives every test the same starting point
        // for random draws.
        engine::paths::SetDataDir(dataDir);
        engine::paths::SetAssetRoots({PD_TEST_DATA_DIR, PD_ASSETS_DIR});
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        engine::Random::Global().Seed(1234);
        Plumdrop::sound::SetListener([this](Plumdrop::sound::Call c, int id) { sounds.calls.emplace_back(c, id); });
        world.SetLayerName(8, "Block");
        world.SetLayerName(9, "Board");
        world.CreateScene("Test");
        world.AddSystem(&physics);
    }
    ~BoardTest() override {
        Plumdrop::sound::SetListener({});
        // The world was given a pointer to a member that dies before it does, so the system has to
        // be taken out here. The listener above is cleared for a similar reason: it captures this
        // fixture.
        world.RemoveSystem(&physics);
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test run.
        std::filesystem::remove_all(dataDir, ec);
    }

    void Floor() {
        engine::Node* n = world.CreateNode("Board");
        n->SetLayer(9);
        // A height of 1 centred at y -0.5 puts the top face at y 0, so the y of 0.5 used for most
        // blocks is half a unit above the floor.
        n->SetPosition({0, -0.5f, 10});
        n->AddComponent<engine::BoxCollider>()->size = {40, 1, 60};
    }

    // The level with its scene values; `configure` runs before its creation hook.
    Plumdrop::Level* MakeLevel(std::function<void(Plumdrop::Level&)> configure = {}) {
        container = world.CreateNode("Blocks");
        startPoint = world.CreateNode("Start");
        startPoint->SetPosition({0, 0.5f, -4});
        losePos = world.CreateNode("LoseLine");
        losePos->SetPosition({0, 0, -2});
        marker = world.CreateNode("Marker");
        marker->SetPosition({0, 0.01f, -3});
        engine::Node* n = world.CreateNode("Level");
        // Adding the component to an inactive node holds back its creation hook until
        // SetActive(true) below, by which time the template, positions and the test's own settings
        // are in place.
        n->SetActive(false);
        level = n->AddComponent<Plumdrop::Level>();
        level->blockTemplate = {"T/Block", world.LoadTemplate("T/Block")};
        level->blockContainer = container;
        level->blockStartPoint = startPoint;
        level->tfLosePos = losePos;
        level->tfMovingDirection = marker;
        level->waitTime = 1e9f;  // no next block unless a test wants one
        level->gravity = 30;
        if (configure) configure(*level);
        n->SetActive(true);
        // Each MakeLevel() call adds another driver. One left from an earlier level does nothing
        // to the level, because its reference reads empty once that level is destroyed.
        driver = world.CreateNode("Driver")->AddComponent<LevelDriver>();
        driver->level = level;
        return level;
    }

    // A valid save with no blocks, which is different from empty text: empty text counts as no
    // save and brings in a starting board.
    static constexpr const char* kEmptyBoard = "{\"levelID\":0,\"score\":0,\"listsBlocks\":[]}";

    // Begins the level with this stored board and lets its restore finish.
    void Begin(const std::string& saved = kEmptyBoard) {
        // Stored before BeginLevel(), whose restore looks for it.
        Orvex::OfflineData::SetString("OFFLINE_LEVEL_SAVE", saved);
        level->BeginLevel(false);
        Frames(3);
    }

    void Frames(int n) {
        // Every frame advances by exactly one fixed step, so results do not depend on the
        // machine's clock and a test can turn seconds into a frame count.
        for (int i = 0; i < n; ++i) world.RunFrame(engine::Time::kFixedDelta);
    }

    // A free block on the board, registered with the level, in the order of arrival.
    Plumdrop::Block* Put(int value, engine::Vec3 pos, engine::Vec3 velocity = {}) {
        engine::Node* node = world.Instantiate(level->blockTemplate.asset.get(), container);
        auto* b = node->GetComponent<Plumdrop::Block>();
        level->AddItem(b);
        Plumdrop::BlockData d;
        // Only value, position and velocity are filled in; rotation and spin keep the defaults of
        // BlockData, and a test that needs them sets them on the returned block.
        d.level = value;
        d.pos = pos;
        d.velocity = velocity;
        b->SetBlockData(d);
        level->blockList.push_back(engine::Ref<Plumdrop::Block>(b));
        return b;
    }

    bool InList(const Plumdrop::Block* b) const {
        // Compares addresses and does not dereference b, so it can also be asked about a block
        // that has just been deleted.
        for (auto& r : level->blockList)
            if (r.Get() == b) return true;
        return false;
    }

    FakeHud* AttachHud() {
        auto* hud = world.CreateNode("HUD")->AddComponent<FakeHud>();
        Plumdrop::LevelTestPeer::AttachHud(*level, hud);
        return hud;
    }

    // Both points share the same y, so a drag differs only in x: Pointer(300, 100) is a pointer
    // now at 300 that was pressed at 100.
    Base::PointerEventData Pointer(float x, float pressX) const {
        Base::PointerEventData e;
        e.position = {x, 500};
        e.pressPosition = {pressX, 500};
        return e;
    }
};

// Collects log lines that carry a tag.
struct LogCapture {
    std::vector<std::string> lines;
    int id;
    LogCapture() {
        // The sink keeps the address of this object until the destructor removes it, so a capture
        // must stay where it was created and not be copied. Only lines logged during its lifetime
        // are seen, so create it before the call under test.
        id = engine::log::AddSink(
            [](void* user, engine::log::Level, std::string_view tag, std::string_view msg) {
                // Tag and message are joined by a space, so Has() can find text from either.
                static_cast<LogCapture*>(user)->lines.push_back(std::string(tag) + " " + std::string(msg));
            },
            this);
    }
    ~LogCapture() { engine::log::RemoveSink(id); }
    bool Has(std::string_view needle) const {
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

}  // namespace pdtest
