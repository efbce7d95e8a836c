// Start-up component of analytics. Events go to TrackingManager's file in the data folder, which
// needs no set-up; the local implementation is made and initialised like any other.
#pragma once

#include <memory>

#include "engine/core/Singleton.h"

namespace Orvex {

class AnalyticsManager : public engine::SingletonPersistent<AnalyticsManager> {
public:
    class Implementation {
    public:
        virtual ~Implementation() = default;
        virtual void Initialize() = 0;
    };

    Implementation* GetImplementation() const { return impl_.get(); }

protected:
    void Awake() override;

private:
    std::unique_ptr<Implementation> impl_;
};

}  // namespace Orvex
