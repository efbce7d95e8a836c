/*
 * Checks EventList, which keeps object and method pairs and calls them in the order they were
 * added, and EventListener, the hub component that holds such lists. Receivers write their names
 * to a shared vector, so the tests can compare both order and repeats. Later tests change a list
 * from inside its own dispatch and from several threads, and destroy a component that is still
 * subscribed.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "game/EventListener.h"

namespace {

struct Receiver {
    std::vector<std::string>* calls = nullptr;
    std::string name;
    EventList* list = nullptr;
    void Hit() { calls->push_back(name); }
    void Other() { calls->push_back(name + ".other"); }
    void RemoveSelf() {
        calls->push_back(name);
        list->Remove(this, &Receiver::RemoveSelf);
    }
};

TEST(EventList, DispatchWithNoSubscribersDoesNothing) {
    EventList list;
    list.Dispatch();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(EventList, TwiceSubscribedRunsTwiceAndOnceAfterOneRemove) {
    std::vector<std::string> calls;
    Receiver a{&calls, "a"};
    EventList list;
    list.Add(&a, &Receiver::Hit);
    list.Add(&a, &Receiver::Other);
    list.Add(&a, &Receiver::Hit);
    list.Dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a.other", "a"}));
    calls.clear();
    list.Remove(&a, &Receiver::Hit);  // the latest occurrence
    list.Dispatch();
    // The list was Hit, Other, Hit. Dropping the first Hit instead of the last would have given
    // a.other before a.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a.other"}));
}

TEST(EventList, RemovingWhatWasNeverAddedChangesNothing) {
    std::vector<std::string> calls;
    Receiver a{&calls, "a"}, b{&calls, "b"};
    EventList list;
    list.Add(&a, &Receiver::Hit);
    // A subscription is matched by object and method together; each of these two calls matches
    // only one half.
    list.Remove(&b, &Receiver::Hit);
    list.Remove(&a, &Receiver::Other);
    EXPECT_EQ(list.Count(), 1u);
    list.Dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST(EventList, HandlerRemovingItselfLetsTheDispatchFinish) {
    std::vector<std::string> calls;
    EventList list;
    Receiver a{&calls, "a", &list}, b{&calls, "b"};
    list.Add(&a, &Receiver::RemoveSelf);
    list.Add(&b, &Receiver::Hit);
    list.Dispatch();
    // The list shrinks while it is being walked, and b must still get its turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    list.Dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST(EventList, ConcurrentChangesAreNeverLost) {
    EventList list;
    // Their calls pointers stay null, so this list must not be dispatched.
    std::vector<Receiver> receivers(8);
    std::vector<std::thread> threads;
    for (auto& r : receivers)
        threads.emplace_back([&list, &r] {
            for (int i = 0; i < 200; ++i) list.Add(&r, &Receiver::Hit);
            // Each thread removes only its own receiver, after its own adds, so 100 of its 200
            // entries remain.
            for (int i = 0; i < 100; ++i) list.Remove(&r, &Receiver::Hit);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(list.Count(), 8u * 100u);
}

struct Text : engine::Component {
    int refreshed = 0;
    void Refresh() { ++refreshed; }
};

TEST(EventListener, SceneSubscriberGoneWithoutUnsubscribingIsSkipped) {
    engine::World world;
    auto* hub = world.CreateNode("Hub")->AddComponent<EventListener>();
    ASSERT_EQ(EventListener::Instance(), hub);
    auto* text = world.CreateNode("Text")->AddComponent<Text>();
    hub->LanguageChangedEvents.Add(text, &Text::Refresh);
    hub->DispatchLanguageChanged();
    // The component subscribed to language changes only, so this leaves its count at 1.
    hub->DispatchThemeChanged();
    EXPECT_EQ(text->refreshed, 1);
    world.Destroy(text->GetNode());
    hub->DispatchLanguageChanged();  // would touch a dead object
    world.RunFrame(0.02f);
    hub->DispatchLanguageChanged();
}

}  // namespace
