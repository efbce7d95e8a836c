// Cross-promotion of the publisher's other games. There are none to promote on this platform, so
// a cross-promotion button hides itself rather than show an empty frame.
#pragma once

namespace engine {
class Node;
}

namespace Orvex {

class CrossPromo {
public:
    // Fills the button with a promotion, or hides it when there is none (always, here). Native
    // adverts would be allowed only when `allowNativeAds` is true.
    static void UpdateButton(engine::Node* button, bool allowNativeAds);
};

}  // namespace Orvex
