// Start-up component of the social services. Nothing to sign in to on this platform: the local
// implementation only follows the application's pause and resume.
#pragma once

#include <memory>

#include "engine/core/Singleton.h"

namespace Orvex {

class SocialManager : public engine::SingletonPersistent<SocialManager> {
public:
    class Implementation {
    public:
        virtual ~Implementation() = default;
        virtual void Initialize() = 0;
        virtual void OnApplicationPause(bool paused) = 0;
        virtual bool IsPaused() const = 0;
    };

    Implementation* GetImplementation() const { return impl_.get(); }

protected:
    void Awake() override;
    void OnApplicationPause(bool paused) override;

private:
    std::unique_ptr<Implementation> impl_;
};

}  // namespace Orvex
