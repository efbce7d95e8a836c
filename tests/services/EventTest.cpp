/*
 * Checks how the services' events behave when handlers come and go, how a native callback reaches
 * an event component, and that components can be created by name. A last case covers the
 * mediation's banner flag. The plain event and mediation cases need no world, while the component
 * cases use the shared services fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/Registry.h"
#include "services/AdMediation.h"
#include "services/BasicEvent.h"
#include "services/GameApplication.h"
#include "services/OrvexHelperCallback.h"
#include "services/RegisterServicesComponents.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

TEST(ServicesEvent, HandlersChangedDuringARaise) {
    Orvex::Event<int> event;
    std::vector<std::string> calls;
    // Declared before the first handler, which captures it by reference and reads the token only
    // once the event is raised.
    Orvex::Event<int>::Token second = 0;
    event.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Unsubscribe(second);  // removed before its turn: not called
        // A handler added during a raise waits for the next one, so raise 1 logs only "first 1".
        event.Subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    second = event.Subscribe([&](int) { calls.push_back("second"); });

    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    EXPECT_EQ(event.Count(), 2u);  // first and the late one
    calls.clear();
    event.Raise(2);
    // Raise 2 calls the late handler added by raise 1. The first handler also adds another one
    // now, which is not called yet, so "late 2" appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "late 2"}));
}

TEST(ServicesEvent, ZeroAndUnknownTokensAreIgnored) {
    Orvex::Event<> event;
    // An empty handler is not stored, and 0 stands for no subscription.
    EXPECT_EQ(event.Subscribe(nullptr), 0);
    auto t = event.Subscribe([] {});
    event.Unsubscribe(0);
    event.Unsubscribe(t + 100);
    EXPECT_EQ(event.Count(), 1u);
}

class ServicesComponentsTest : public ServicesTest {};

TEST_F(ServicesComponentsTest, ApplePencilRaisesItsEvent) {
    auto* event = Make<Orvex::BasicEvent>("ApplePencilTap");
    auto* callback = Make<Orvex::OrvexHelperCallback>("Native");
    int heard = 0;
    event->AddListener([&] { ++heard; });

    callback->OnApplePencil("whatever the native side sends");
    EXPECT_EQ(heard, 0);  // not wired yet
    callback->ApplePencilTap = event;
    callback->OnApplePencil("");
    EXPECT_EQ(heard, 1);

    // The callback must notice that its target is gone; a plain pointer kept here would dangle.
    world_->Destroy(event->GetNode());
    callback->OnApplePencil("");  // the event object is gone
    EXPECT_EQ(heard, 1);
}

TEST_F(ServicesComponentsTest, RegisteredByName) {
    Orvex::RegisterServicesComponents();
    Orvex::RegisterServicesComponents();  // twice is harmless
    auto& registry = engine::ComponentRegistry::Instance();
    auto app = registry.Create("GameApplication");
    auto event = registry.Create("BasicEvent");
    auto callback = registry.Create("OrvexHelperCallback");
    // The cast checks the concrete type behind each name and also fails on null, which covers a
    // name that was not registered.
    EXPECT_NE(dynamic_cast<Orvex::GameApplication*>(app.get()), nullptr);
    EXPECT_NE(dynamic_cast<Orvex::BasicEvent*>(event.get()), nullptr);
    EXPECT_NE(dynamic_cast<Orvex::OrvexHelperCallback*>(callback.get()), nullptr);
}

TEST(ServicesAdMediation, BannerNeedsTheMediationSdk) {
    // The flag is static, so the test sets its own starting state and resets it at the end.
    Orvex::AdMediation::SetInitialized(false);
    Orvex::AdMediation::ShowBanner();
    EXPECT_FALSE(Orvex::AdMediation::IsBannerShown());
    Orvex::AdMediation::SetInitialized(true);
    Orvex::AdMediation::ShowBanner();
    EXPECT_TRUE(Orvex::AdMediation::IsBannerShown());
    Orvex::AdMediation::HideBanner();
    EXPECT_FALSE(Orvex::AdMediation::IsBannerShown());
    Orvex::AdMediation::SetInitialized(false);
}

}  // namespace
