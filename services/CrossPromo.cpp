/*
 * Deactivates the given button whatever the advert flag says; null is ignored.
 */
#include "services/CrossPromo.h"

#include "engine/core/Node.h"

namespace Orvex {

void CrossPromo::UpdateButton(engine::Node* button, bool /*allowNativeAds*/) {
    if (button) button->SetActive(false);
}

}  // namespace Orvex
