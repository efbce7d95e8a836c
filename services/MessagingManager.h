// Start-up component of push messaging. No push service reaches this platform: the local
// implementation keeps the notification handler it is given and delivers nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Singleton.h"

namespace Orvex {

using StringEvent = std::function<void(const std::string&)>;

class MessagingManager : public engine::SingletonPersistent<MessagingManager> {
public:
    class Implementation {
    public:
        virtual ~Implementation() = default;
        virtual void Initialize() = 0;
        virtual void SetMessageNotifyEvent(StringEvent notifyEvent) = 0;
    };

    void SetMessageNotifyEvent(StringEvent notifyEvent);
    Implementation* GetImplementation() const { return impl_.get(); }

protected:
    void Awake() override;

private:
    std::unique_ptr<Implementation> impl_;
};

}  // namespace Orvex
