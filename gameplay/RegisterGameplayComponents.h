// Component types of the merge board, by the names templates and scenes use.
#pragma once

void RegisterGameplayComponents();
