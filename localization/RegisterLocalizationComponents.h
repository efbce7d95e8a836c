// Component types of the localization folder, by the names templates and scenes use.
#pragma once

void RegisterLocalizationComponents();
