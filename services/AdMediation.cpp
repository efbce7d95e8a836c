/*
 * Keeps two flags shared by the whole process, mediation started and banner shown, and hands out
 * the two banner events. It draws nothing itself: callers set the flags and others read them.
 */
#include "services/AdMediation.h"

namespace Orvex {

namespace {
struct MediationState {
    bool initialized = false;
    bool bannerShown = false;
};
MediationState& State() {
    static MediationState state;
    return state;
}
}  // namespace

bool AdMediation::IsInitialized() { return State().initialized; }

void AdMediation::SetInitialized(bool initialized) {
    State().initialized = initialized;
    // Keeps the rule that a shown banner implies a started mediation; a later start does not bring
    // the old banner back.
    if (!initialized) State().bannerShown = false;
}

void AdMediation::ShowBanner() {
    if (State().initialized) State().bannerShown = true;
}

void AdMediation::HideBanner() { State().bannerShown = false; }

bool AdMediation::IsBannerShown() { return State().bannerShown; }

AdMediation::BannerLoadedEvent& AdMediation::OnBannerLoaded() {
    static BannerLoadedEvent event;
    return event;
}

AdMediation::BannerFailedEvent& AdMediation::OnBannerLoadFailed() {
    static BannerFailedEvent event;
    return event;
}

}  // namespace Orvex
