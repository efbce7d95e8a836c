// Component types of the audio folder, by the names templates and scenes use.
#pragma once

void RegisterAudioComponents();
