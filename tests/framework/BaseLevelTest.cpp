/*
 * Runs LevelGeneric and LevelItemGeneric through small subclasses that count their callbacks and
 * write ordered events to a shared trace. Items join a level through AddItem, SpawnItem or
 * BeginLevel and get their calls from the level's update passes; after Delete they are disposed of
 * by the next UpdateLevel or by Cleanup. Further tests feed the same level pointer records, level
 * text and template paths, and the last one follows a win and a loss up to the Game host.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "framework/LevelGeneric.h"
#include "framework/LevelItemGeneric.h"
#include "game/Game.h"

namespace {

// Declared ahead because each class names the other as a template argument of its base.
class TestLevel;
class TestItem;
// Set only while a LevelTest is running; when it is null, Trace drops the text.
std::vector<std::string>* gTrace = nullptr;
void Trace(std::string s) {
    if (gTrace) gTrace->push_back(std::move(s));
}

class TestItem : public Base::LevelItemGeneric<TestLevel, TestItem> {
public:
    std::string label = "item";
    int updates = 0, fixed = 0, late = 0, begins = 0, ends = 0, pointers = 0;
    // Lets a test delete or add items in the middle of the level's pass.
    std::function<void(TestItem&)> onUpdate;
    void BeginLevel() override {
        LevelItemGeneric::BeginLevel();
        ++begins;
    }
    void EndLevel() override {
        LevelItemGeneric::EndLevel();
        ++ends;
        // Read after the base call, so the text tells whether the level pointer is already cleared
        // at that point.
        Trace(label + ".EndLevel(level " + (GetLevel() ? "set" : "none") + ")");
    }
    void UpdateLevel(float) override {
        ++updates;
        if (onUpdate) onUpdate(*this);
    }
    void FixedUpdateLevel(float) override { ++fixed; }
    void LateUpdateLevel(float) override { ++late; }
    using LevelItemGeneric::SetWin;

protected:
    void ProcessPointerDown(const Base::PointerEventData&) override { ++pointers; }
};

class TestLevel : public Base::LevelGeneric<TestLevel, TestItem> {
public:
    using LevelGeneric::GetTemplate;
    using LevelGeneric::LoadData;
    std::vector<std::string> lastTokens;
    int loadCalls = 0, downs = 0, ups = 0, drags = 0;
    Base::PointerEventData lastEvent;

protected:
    void LoadData(std::vector<std::string>& list, int numTokens) override {
        ++loadCalls;
        // Copies just the first numTokens entries, so a test sees what the count announces and not
        // whatever else the list may hold.
        lastTokens.assign(list.begin(), list.begin() + numTokens);
    }
    void Cleanup() override {
        // Noted before the base cleanup runs, to show which state the host was in at that moment.
        // The game pointer is null in tests that never call Init, hence the check.
        Trace(std::string("Cleanup(host ") + (game && game->IsRunning() ? "running" : "not running") + ")");
        LevelGeneric::Cleanup();
    }
    void ProcessPointerDown(const Base::PointerEventData& e) override {
        ++downs;
        lastEvent = e;
    }
    void ProcessPointerUp(const Base::PointerEventData&) override { ++ups; }
    void ProcessDrag(const Base::PointerEventData&) override { ++drags; }
};

struct LogCount {
    std::vector<std::string> lines;
    int id;
    LogCount() {
        // The lambda captures nothing and gets the object through the user pointer, so this object
        // must stay at one address until the destructor removes the sink.
        id = engine::log::AddSink([](void* u, engine::log::Level, std::string_view tag, std::string_view msg) {
            static_cast<LogCount*>(u)->lines.push_back(std::string(tag) + " " + std::string(msg));
        }, this);
    }
    ~LogCount() { engine::log::RemoveSink(id); }
    int Count(const std::string& part) const {
        int n = 0;
        // Adds 0 or 1 for each line, so a line that holds the text twice still counts once.
        for (auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::paths::SetAssetRoots({PD_TEST_DATA_DIR});
        engine::ComponentRegistry::Instance().Add<TestItem>("FwTestItem");
        gTrace = &trace;
        level = world.CreateNode("Level")->AddComponent<TestLevel>();
    }
    // The trace member is declared after world and so is destroyed before it. Clearing the pointer
    // here keeps callbacks that run while the world is torn down from writing to a dead vector.
    void TearDown() override { gTrace = nullptr; }
    TestItem* MakeItem(const std::string& label) {
        auto* it = world.CreateNode(label)->AddComponent<TestItem>();
        it->label = label;
        return it;
    }

    engine::World world;
    std::vector<std::string> trace;
    TestLevel* level = nullptr;
};

TEST_F(LevelTest, ItemDeletingItselfInItsUpdateIsKeptThatFrameAndDisposedNext) {
    TestItem* a = MakeItem("a");
    level->AddItem(a);
    // In the first pass the item deletes itself while the level is still walking the list, so its
    // entry and level pointer must stay. The second pass ends and destroys it without another
    // update, which leaves updates at 1.
    a->onUpdate = [](TestItem& self) { self.Delete(); };
    level->UpdateLevel(0.02f);
    ASSERT_EQ(level->GetItems().size(), 1u);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(a->GetLevel(), level);

    level->UpdateLevel(0.02f);
    EXPECT_TRUE(level->GetItems().empty());
    EXPECT_EQ(a->updates, 1) << "a deleted item gets no further update";
    EXPECT_EQ(trace, (std::vector<std::string>{"a.EndLevel(level none)"}));
    EXPECT_FALSE(a->IsAlive()) << "its object is destroyed";
}

TEST_F(LevelTest, ItemAddedDuringThePassSurvivesCompactionAndUpdatesNextFrame) {
    TestItem* gone = MakeItem("gone");
    TestItem* spawner = MakeItem("spawner");
    TestItem* late = MakeItem("late");
    level->AddItem(gone);
    level->AddItem(spawner);
    gone->Delete();
    spawner->onUpdate = [&](TestItem& self) {
        // The list starts as gone, spawner. The pass drops gone while late is appended behind the
        // part being walked, so compaction has to keep that tail and end with spawner, late. The
        // check on updates stops the second pass from adding late again.
        if (self.updates == 1) level->AddItem(late);
    };
    level->UpdateLevel(0.02f);
    EXPECT_EQ(late->begins, 1) << "BeginLevel at once";
    EXPECT_EQ(late->updates, 0);
    ASSERT_EQ(level->GetItems().size(), 2u);
    EXPECT_EQ(level->GetItems()[0].Get(), spawner);
    EXPECT_EQ(level->GetItems()[1].Get(), late);

    level->UpdateLevel(0.02f);
    EXPECT_EQ(late->updates, 1);
}

TEST_F(LevelTest, DestroyedItemIsPassedOverAndDroppedWithoutEndLevel) {
    level->UpdateLevel(0.02f);  // no items: returns at once
    TestItem* a = MakeItem("a");
    TestItem* b = MakeItem("b");
    level->AddItem(a);
    level->AddItem(b);
    // One item is destroyed behind the level's back and the other goes through Delete. Both leave
    // the list in the next UpdateLevel, but only the deleted one is still there to be told
    // EndLevel.
    world.Destroy(a->GetNode());
    b->Delete();
    level->FixedUpdateLevel(0.02f);
    level->LateUpdateLevel(0.02f);
    EXPECT_EQ(b->fixed + b->late, 0) << "deleted items get no step or late calls";
    EXPECT_EQ(level->GetItems().size(), 2u) << "only the frame pass compacts";
    level->UpdateLevel(0.02f);
    EXPECT_TRUE(level->GetItems().empty());
    EXPECT_EQ(a->ends, 0);
    EXPECT_EQ(b->ends, 1);
}

TEST_F(LevelTest, EndLevelTellsEveryItemButKeepsThemRegistered) {
    TestItem* a = MakeItem("a");
    level->AddItem(a);
    level->AddItem(a);  // twice is once
    level->EndLevel(false);
    // A second entry for the same item would have made this 2.
    EXPECT_EQ(a->ends, 1);
    EXPECT_EQ(level->GetItems().size(), 1u);
}

TEST_F(LevelTest, BeginLevelRegistersActiveItemsOfTheLoadedScenes) {
    TestItem* a = MakeItem("a");
    TestItem* hidden = MakeItem("hidden");
    // Neither item is added by hand: BeginLevel has to find a by itself and pass over the one
    // whose node is inactive.
    hidden->GetNode()->SetActive(false);
    level->BeginLevel(false);
    ASSERT_EQ(level->GetItems().size(), 1u);
    EXPECT_EQ(level->GetItems()[0].Get(), a);
    EXPECT_EQ(a->GetLevel(), level);
    EXPECT_EQ(a->begins, 1);
}

TEST_F(LevelTest, PointerRecordsReachHandlersOnlyBetweenBeginAndEnd) {
    Base::PointerEventData pointer;
    pointer.position = {10, 20};
    pointer.pressPosition = {5, 6};
    Base::EventData other;
    // The rows run in order on one level and build on each other, so they can't be reordered. The
    // third row stays between begin and end, which leaves the record's type as the only reason for
    // its 0. The downs field is the change expected from that row, not a running total.
    struct Case {
        const char* when;
        std::function<void()> before;
        const Base::EventData* record;
        int downs;
    };
    const Case cases[] = {
        {"before BeginLevel", [] {}, &pointer, 0},
        {"after BeginLevel", [&] { level->BeginLevel(false); }, &pointer, 1},
        {"not a pointer record", [] {}, &other, 0},
        {"after EndLevel", [&] { level->EndLevel(false); }, &pointer, 0},
    };
    for (const Case& c : cases) {
        c.before();
        const int before = level->downs;
        level->OnPointerDown(*c.record);
        EXPECT_EQ(level->downs - before, c.downs) << c.when;
    }
    // Comes from the one accepted press and shows that the handler gets the full pointer record.
    EXPECT_EQ(level->lastEvent.pressPosition, (engine::Vec2{5, 6}));
}

TEST_F(LevelTest, ItemPointerHandlersNeedTouchAndNoDeletion) {
    TestItem* a = MakeItem("a");
    Base::PointerEventData pointer;
    a->OnPointerDown(pointer);
    EXPECT_EQ(a->pointers, 0) << "not registered yet";
    level->AddItem(a);
    a->OnPointerDown(pointer);
    EXPECT_EQ(a->pointers, 1);
    a->Delete();
    // No update pass has run since Delete, so the item is still in the level's list; the deletion
    // mark alone has to block the handler.
    a->OnPointerDown(pointer);
    EXPECT_EQ(a->pointers, 1);
}

TEST_F(LevelTest, LoadDataTokenises) {
    using Tokens = std::vector<std::string>;
    struct Case {
        const char* text;
        Tokens tokens;
    };
    // A line is a comment only if its first two characters are slashes. One leading space turns
    // the same slashes into an ordinary token, and slashes inside a word stay part of it. Line
    // feed, carriage return and the pair of both all separate tokens.
    const Case cases[] = {
        {"", {}},
        {"// only a comment\n\n   \t \r\n//x y", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"x//y  // z", {"x//y", "//", "z"}},
        {" // not at the start", {"//", "not", "at", "the", "start"}},
    };
    for (const Case& c : cases) {
        const int calls = level->loadCalls;
        level->LoadData(std::string_view(c.text));
        // The token handler is called exactly once for each text, even for an empty one, where it
        // gets zero tokens.
        EXPECT_EQ(level->loadCalls, calls + 1) << c.text;
        EXPECT_EQ(level->lastTokens, c.tokens) << c.text;
    }
}

TEST_F(LevelTest, BeginLevelReadsTheLevelDataResource) {
    level->SetData("Levels/Sample");
    level->BeginLevel(false);
    EXPECT_EQ(level->lastTokens, (std::vector<std::string>{"first", "second", "third//not-a-comment", "last"}));
}

TEST_F(LevelTest, TemplatesJoinThePathAndCacheMisses) {
    LogCount logs;
    level->SetTemplatePath("Items");
    EXPECT_NE(level->GetTemplate("Item"), nullptr);
    EXPECT_EQ(level->GetTemplate("Missing"), nullptr);
    EXPECT_EQ(level->GetTemplate("Missing"), nullptr);
    // Two lookups of the same missing name leave one log line, because the first miss is
    // remembered.
    EXPECT_EQ(logs.Count("no template at Items/Missing"), 1);

    TestItem* spawned = level->SpawnItem("Item", nullptr);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->GetLevel(), level);
    EXPECT_EQ(level->GetItems().size(), 1u);
    EXPECT_EQ(level->SpawnItem("Plain", nullptr), nullptr) << "no item component";
    EXPECT_EQ(logs.Count("has no component of the requested item type"), 1);
    EXPECT_EQ(level->SpawnRandomGroupItem("never", nullptr), nullptr);
    // Registering the same pair twice must be harmless; the group still spawns.
    level->RegisterTemplateGroup("g", "Item");
    level->RegisterTemplateGroup("g", "Item");
    EXPECT_NE(level->SpawnRandomGroupItem("g", nullptr), nullptr);
    // One item came from SpawnItem and one from the group. The calls that returned null registered
    // nothing.
    EXPECT_EQ(level->GetItems().size(), 2u);
}

TEST_F(LevelTest, SetWinAndSetLoseCleanUpBeforeTheHostHears) {
    for (bool win : {true, false}) {
        trace.clear();
        Game* host = world.CreateNode("Host")->AddComponent<Game>();
        level->Init(host);
        host->SetState(Game::State::RUN);
        TestItem* doomed = MakeItem("doomed");
        level->AddItem(doomed);
        // Marked as deleted but not yet disposed of, so the cleanup has something to destroy. In
        // the win round this same item still has to reach the host.
        doomed->Delete();
        if (win)
            doomed->SetWin();  // an item reaches the host through its level
        else
            level->SetLose();
        // The single entry proves two things: cleanup ran while the host was still in its running
        // state, and the doomed item was destroyed without an EndLevel call.
        EXPECT_EQ(trace, (std::vector<std::string>{"Cleanup(host running)"}));
        EXPECT_FALSE(doomed->IsAlive());
        EXPECT_EQ(host->GetState(), Game::State::RESULT);
        EXPECT_EQ(host->HasWon(), win);
        level->UpdateLevel(0.02f);  // the destroyed entry goes
        EXPECT_TRUE(level->GetItems().empty());
        world.Destroy(host->GetNode());
        // Runs a frame after the destruction, before the next round creates its own host.
        world.RunFrame(0.02f);
    }
}

}  // namespace
