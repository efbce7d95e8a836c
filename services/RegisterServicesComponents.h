// Makes the services' component types known by name, so scenes and templates can create them.
#pragma once

namespace Orvex {

// Safe to call more than once.
void RegisterServicesComponents();

}  // namespace Orvex
