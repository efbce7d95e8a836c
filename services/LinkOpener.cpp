/*
 * Checks a link against two accepted forms and hands it to an external opener. Open asks IsAllowed
 * first, then builds the argument list and gives it to the installed launcher, or to SpawnDetached
 * when none is set. StorePage builds its link after the same package check that IsAllowed applies
 * to store links. The replaceable launcher is the one piece of state, shared by the whole process.
 */
#include "services/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "services/Logger.h"

extern char** environ;

namespace Orvex {

namespace {

constexpr std::string_view kTag = "[Orvex]";
constexpr std::string_view kStorePrefix = "market://details?id=";

// The function-local static is built on first use, so a launcher can be set even during static
// initialisation. An empty function means real spawning.
LinkOpener::Launcher& CustomLauncher() {
    static LinkOpener::Launcher launcher;
    return launcher;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Characters a URI may carry (RFC 3986); spaces, quotes, controls and bytes above ASCII are out.
bool IsUriChar(char c) {
    if (IsAlnum(c)) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// A package identifier: dot-separated segments of letters, digits and underscores, each starting
// with a letter, at least two segments.
bool IsPackageId(std::string_view id) {
    int segments = 0;
    size_t i = 0;
    // Running while i equals the size gives a trailing dot its own empty segment, which is
    // refused: in "a.b." i reaches 4 and the segment is empty. "com.game" yields segments at 0 and
    // 4, then i becomes 9, past the size of 8, and the count of 2 is accepted.
    while (i <= id.size()) {
        size_t end = id.find('.', i);
        if (end == std::string_view::npos) end = id.size();
        std::string_view seg = id.substr(i, end - i);
        if (seg.empty() || !((seg[0] >= 'a' && seg[0] <= 'z') || (seg[0] >= 'A' && seg[0] <= 'Z'))) return false;
        for (char c : seg)
            if (!IsAlnum(c) && c != '_') return false;
        ++segments;
        i = end + 1;
    }
    return segments >= 2;
}

bool IsWebLink(std::string_view url) {
    size_t rest;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    // A host must follow the scheme.
    if (rest >= url.size() || !(IsAlnum(url[rest]) || url[rest] == '[')) return false;
    for (char c : url)
        if (!IsUriChar(c)) return false;
    return true;
}

// The refused link as one readable line: controls shown as escapes, long links cut.
std::string ForLog(std::string_view url) {
    std::string out;
    // The limit counts input bytes, so a link full of controls can still grow fourfold. A newline,
    // 0x0a, comes out as \x0a. The unsigned cast keeps bytes above 0x7f from turning negative and
    // being taken for controls.
    for (char c : url.substr(0, 200)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    if (url.size() > 200) out += "...";
    return "\"" + out + "\"";
}

// True means the process started, not that the link was shown. The args must not be empty, and
// argv only borrows their characters, so args has to outlive the spawn call.
bool SpawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program. The error number is the return value and not errno, which is
    // why strerror gets rc.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Logger::Warning(std::string("could not start ") + args[0] + ": " + std::strerror(rc), kTag);
        return false;
    }
    // Reaped off the main thread so the opener never lingers as a zombie and the game never waits.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR repeats it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool LinkOpener::IsAllowed(std::string_view url) {
    if (url.empty() || url.size() > kMaxLength) return false;
    if (url.substr(0, kStorePrefix.size()) == kStorePrefix) return IsPackageId(url.substr(kStorePrefix.size()));
    return IsWebLink(url);
}

bool LinkOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        Logger::Warning("refused to open " + ForLog(url) + ": only store links and http(s) addresses", kTag);
        return false;
    }
    std::vector<std::string> argv{std::string(kProgram), std::string(url)};
    // A replacement launcher also sits behind the check above, so it receives allowed links only.
    if (const Launcher& custom = CustomLauncher()) return custom(argv);
    return SpawnDetached(argv);
}

bool LinkOpener::IsPackageName(std::string_view id) { return id.size() <= 255 && IsPackageId(id); }

std::string LinkOpener::StorePage(std::string_view packageId) {
    // Past this check the identifier holds only letters, digits, underscores and dots, so it can
    // be appended to the query without percent-encoding.
    if (!IsPackageName(packageId)) {
        Logger::Error("the application identifier " + ForLog(packageId) +
                          " is not a package name (letters, digits, dots, underscores); store page not opened",
                      kTag);
        return {};
    }
#ifdef __ANDROID__
    return std::string(kStorePrefix) + std::string(packageId);
#else
    return std::string(kStoreWebPage) + std::string(packageId);
#endif
}

void LinkOpener::SetLauncher(Launcher launcher) { CustomLauncher() = std::move(launcher); }

}  // namespace Orvex
