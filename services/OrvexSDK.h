// Device queries that on a phone go through the Android bridge; on the desktop they are answered here.
#pragma once

#include <string_view>

struct sockaddr;

namespace Orvex::SDK {

// An Android platform object (activity, application context). None exist on the desktop.
class AndroidObject;

class OrvexSDK {
public:
    // The desktop never reports another app playing audio.
    static bool IsOtherAudioSourcesPlaying();
    // There is no package manager to ask here: false, with a log line.
    static bool IsAppInstalled(std::string_view bundleID);
    // True when some network interface other than loopback is up with a routable address.
    static bool IsInternetConnected();
    static AndroidObject* GetPlayerActivity();
    static AndroidObject* GetPlayerContext();

    // The per-interface rule behind IsInternetConnected: `flags` are the interface's IFF_* flags.
    static bool IsUsableInterface(unsigned flags, const sockaddr* address);
};

}  // namespace Orvex::SDK
