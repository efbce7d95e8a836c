#pragma once

namespace boot {

// Every component type the game's scenes and templates may name.
void RegisterAllComponents();

}  // namespace boot
