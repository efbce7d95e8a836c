// Component types of the animation corner, by the names templates use.
#pragma once

namespace engine {
void RegisterAnimComponents();
}
