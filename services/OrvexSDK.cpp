/*
 * Answers device queries on the desktop, mostly with fixed values. Connectivity is the one real
 * check: IsInternetConnected walks the system's interface list and applies IsUsableInterface to
 * the entries. No traffic is sent, so true means a usable local address and not a reachable
 * server.
 */
#include "services/OrvexSDK.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace Orvex::SDK {

bool OrvexSDK::IsOtherAudioSourcesPlaying() { return false; }

bool OrvexSDK::IsAppInstalled(std::string_view bundleID) {
    (void)bundleID;
    engine::log::Warning("[Orvex]", "exception: IsAppInstalled needs the Android package manager, absent on this platform");
    return false;
}

bool OrvexSDK::IsUsableInterface(unsigned flags, const sockaddr* address) {
    // An interface without an address is listed with a null pointer, so that is tested before the
    // address is read.
    if (!address || !(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) return false;
    if (address->sa_family == AF_INET) {
        in_addr_t a = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        // Loopback and self-assigned link-local addresses reach no further than this machine or cable.
        if ((a >> 24) == 127 || (a >> 16) == 0xA9FE || a == 0) return false;
        return true;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_LINKLOCAL(&a) || IN6_IS_ADDR_UNSPECIFIED(&a)) return false;
        return true;
    }
    return false;
}

bool OrvexSDK::IsInternetConnected() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        engine::log::Warning("[Orvex]", std::string("cannot list network interfaces: ") + std::strerror(errno));
        return false;
    }
    bool connected = false;
    // Stops at the first usable entry without leaving the function, so the list is still freed
    // below.
    for (ifaddrs* i = list; i && !connected; i = i->ifa_next) connected = IsUsableInterface(i->ifa_flags, i->ifa_addr);
    ::freeifaddrs(list);
    return connected;
}

AndroidObject* OrvexSDK::GetPlayerActivity() { return nullptr; }

AndroidObject* OrvexSDK::GetPlayerContext() { return nullptr; }

}  // namespace Orvex::SDK
