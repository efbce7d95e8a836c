/*
 * Checks that touches queued on the world's input reach the level that the Game host is running,
 * by way of PointerRelay. Touch queues a press, a move and a release and then runs one frame, and
 * RelayLevel writes down the callbacks it gets, so the tests compare whole sequences. The level
 * hears nothing until Startup hands it to the host.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "framework/LevelGeneric.h"
#include "framework/PointerRelay.h"
#include "game/Game.h"

namespace {

class RelayLevel;
class RelayItem : public Base::LevelItemGeneric<RelayLevel, RelayItem> {};

class RelayLevel : public Base::LevelGeneric<RelayLevel, RelayItem> {
public:
    std::vector<std::string> seen;

protected:
    void ProcessPointerDown(const Base::PointerEventData& e) override { Record("down", e); }
    void ProcessDrag(const Base::PointerEventData& e) override { Record("drag", e); }
    void ProcessPointerUp(const Base::PointerEventData& e) override { Record("up", e); }

private:
    // Keeps the current x and the x of the press as whole numbers, so a move to 20 after a press
    // at 10 reads "drag 20 from 10".
    void Record(const char* what, const Base::PointerEventData& e) {
        seen.push_back(std::string(what) + " " + std::to_string(int(e.position.x)) + " from " +
                       std::to_string(int(e.pressPosition.x)));
    }
};

class PointerRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = world.CreateNode("Host")->AddComponent<Game>();
        relay = world.CreateNode("Relay")->AddComponent<Base::PointerRelay>();
        level = world.CreateNode("Level")->AddComponent<RelayLevel>();
    }
    void Touch() {
        auto& in = world.GetInput();
        in.QueuePointerDown(0, {10, 0});
        in.QueuePointerMove(0, {20, 0});
        in.QueuePointerUp(0, {30, 0});
        world.RunFrame(0.02f);
    }
    engine::World world;
    Game* host = nullptr;
    Base::PointerRelay* relay = nullptr;
    RelayLevel* level = nullptr;
};

TEST_F(PointerRelayTest, ForwardsPressDragAndReleaseToTheCurrentLevel) {
    host->Startup(level);
    Touch();
    EXPECT_EQ(level->seen, (std::vector<std::string>{"down 10 from 10", "drag 20 from 10", "up 30 from 10"}));
}

TEST_F(PointerRelayTest, UiHandlerThatTakesThePressKeepsItFromTheLevel) {
    host->Startup(level);
    int ui = 0;
    // The comma expression counts the event and returns true, which takes it. One Touch brings
    // three events, hence the 3 below.
    world.GetInput().AddHandler([&](const engine::PointerEvent&) { return ++ui, true; }, 10);
    Touch();
    EXPECT_EQ(ui, 3);
    EXPECT_TRUE(level->seen.empty());
}

TEST_F(PointerRelayTest, NothingWithoutALevelAndNothingOnceDestroyed) {
    Touch();
    EXPECT_TRUE(level->seen.empty());
    host->Startup(level);
    world.Destroy(relay->GetNode());
    // The level is still the host's current one here, so the silence after this frame is due to
    // the missing relay alone.
    world.RunFrame(0.02f);
    Touch();
    EXPECT_TRUE(level->seen.empty());
}

}  // namespace
