// What this build is: version text and build number, fixed at compile time.
#pragma once

namespace Orvex {

// The application's identifier on the store.
inline constexpr const char* kApplicationId = "com.plumdrop.game";

const char* BuildVersion();  // "0.1.0"
const char* BuildNumber();   // decimal text, commits on the tree it was built from

}  // namespace Orvex
