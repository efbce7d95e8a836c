#include "services/BasicEvent.h"

namespace Orvex {

void BasicEvent::Raise() {
    // A destroyed event object is gone for its holders too: nobody hears it.
    if (!IsAlive()) return;
    listeners_.Raise();
}

}  // namespace Orvex
