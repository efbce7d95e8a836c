/*
 * Ties each component class to the text by which scene data names it. The text need not match the
 * class's qualified name: Orvex::MessagingManager is registered without its namespace,
 * Orvex::OrvexBoot with it.
 */
#include "boot/RegisterBootComponents.h"

#include "boot/BootExt.h"
#include "boot/NewVersionChecker.h"
#include "boot/OrvexBoot.h"
#include "engine/core/Registry.h"
#include "services/AnalyticsManager.h"
#include "services/MessagingManager.h"
#include "services/SocialManager.h"

void RegisterBootComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<Orvex::OrvexBoot>("Orvex.OrvexBoot");
    r.Add<BootExt>("BootExt");
    r.Add<NewVersionChecker>("NewVersionChecker");
    r.Add<Orvex::MessagingManager>("MessagingManager");
    r.Add<Orvex::SocialManager>("SocialManager");
    r.Add<Orvex::AnalyticsManager>("AnalyticsManager");
}
