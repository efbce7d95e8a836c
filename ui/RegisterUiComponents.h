// Component types of the views, by the names templates use.
#pragma once

void RegisterUiComponents();
