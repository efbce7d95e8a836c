/*
 * Turns the native pencil callback into a scene event, if one is set.
 */
#include "services/OrvexHelperCallback.h"

namespace Orvex {

void OrvexHelperCallback::OnApplePencil(std::string_view /*dataString*/) {
    if (ApplePencilTap) ApplePencilTap->Raise();
}

}  // namespace Orvex
