/*
 * Returns the version and build number macros, which must expand to strings.
 */
#include "services/BuildInfo.h"

namespace Orvex {

const char* BuildVersion() { return PLUMDROP_VERSION; }
const char* BuildNumber() { return PLUMDROP_BUILD_NUMBER; }

}  // namespace Orvex
