/*
 * Creates the messaging implementation once the singleton is settled and forwards the notification
 * handler to it.
 */
#include "services/MessagingManager.h"

namespace Orvex {

namespace {

class LocalMessaging final : public MessagingManager::Implementation {
public:
    void Initialize() override {}
    void SetMessageNotifyEvent(StringEvent notifyEvent) override { notify_ = std::move(notifyEvent); }

private:
    StringEvent notify_;
};

}  // namespace

void MessagingManager::Awake() {
    engine::SingletonPersistent<MessagingManager>::Awake();
    // An instance that is not the singleton stops here and keeps a null impl_.
    if (Instance() != this) return;
    impl_ = std::make_unique<LocalMessaging>();
    impl_->Initialize();
}

void MessagingManager::SetMessageNotifyEvent(StringEvent notifyEvent) {
    // A handler given before Awake is dropped, not kept for later.
    if (impl_) impl_->SetMessageNotifyEvent(std::move(notifyEvent));
}

}  // namespace Orvex
