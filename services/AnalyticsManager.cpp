/*
 * Gives the singleton instance a local implementation whose initialisation does nothing; an
 * instance that is not the singleton returns before making one.
 */
#include "services/AnalyticsManager.h"

namespace Orvex {

namespace {

class LocalAnalytics final : public AnalyticsManager::Implementation {
public:
    void Initialize() override {}
};

}  // namespace

void AnalyticsManager::Awake() {
    engine::SingletonPersistent<AnalyticsManager>::Awake();
    if (Instance() != this) return;
    impl_ = std::make_unique<LocalAnalytics>();
    impl_->Initialize();
}

}  // namespace Orvex
