/*
 * Creates the social implementation once the singleton is settled and passes it the application's
 * pause state, which IsPaused reports.
 */
#include "services/SocialManager.h"

namespace Orvex {

namespace {

class LocalSocial final : public SocialManager::Implementation {
public:
    void Initialize() override {}
    void OnApplicationPause(bool paused) override { paused_ = paused; }
    bool IsPaused() const override { return paused_; }

private:
    bool paused_ = false;
};

}  // namespace

void SocialManager::Awake() {
    engine::SingletonPersistent<SocialManager>::Awake();
    if (Instance() != this) return;
    impl_ = std::make_unique<LocalSocial>();
    impl_->Initialize();
}

void SocialManager::OnApplicationPause(bool paused) {
    // A pause that arrives before Awake, or at an instance that is not the singleton, is ignored.
    if (impl_) impl_->OnApplicationPause(paused);
}

}  // namespace Orvex
