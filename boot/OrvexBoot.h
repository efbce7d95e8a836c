// Starts the publisher services from the boot scene: logging on, the services' implementation made
// and installed (a persistent object of its own, so it outlives the boot scene), then loaded with the
// four switches set on the scene object.
#pragma once

#include "engine/core/Component.h"

namespace Orvex {

class OrvexBoot : public engine::Component {
public:
    bool forceOfflineData = false;
    bool setupAdsAtStart = true;
    bool showBannerAfterLoad = true;
    bool showATTPopup = true;

    void Fields(engine::FieldVisitor& v) override;

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace Orvex
