// Component types of the level framework, by the names templates and scenes use.
#pragma once

void RegisterFrameworkComponents();
