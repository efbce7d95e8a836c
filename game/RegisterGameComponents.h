// Component types of the game folder, by the names templates and scenes use.
#pragma once

void RegisterGameComponents();
