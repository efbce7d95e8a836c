// Opens a link with the desktop's opener (xdg-open). Only the store's details deep link
// ("market://details?id=<package>", for phones) and http(s) addresses pass; anything else is refused with one log
// line. The link reaches xdg-open as one argument of a spawned process, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

class LinkOpener {
public:
    static constexpr std::string_view kProgram = "xdg-open";
    static constexpr size_t kMaxLength = 2048;

    // Starts the program named by argv[0] with these arguments; true when it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // True when the link was allowed and the opener started.
    static bool Open(std::string_view url);
    // Whether Open would pass the link on.
    static bool IsAllowed(std::string_view url);

    // The store's page of the application `packageId`: on a phone the store app's deep link
    // ("market://details?id=..."), on the desktop the same page on the web, which any browser opens
    // (no desktop handles "market:"). Empty, with one log line, unless `packageId` is a package name:
    // dot-separated words of letters, digits and underscores, each starting with a letter.
    static constexpr std::string_view kStoreWebPage = "https://play.google.com/store/apps/details?id=";
    static std::string StorePage(std::string_view packageId);
    // Whether `id` is such a package name (at most 255 characters).
    static bool IsPackageName(std::string_view id);

    // Replaces process spawning (tests); an empty launcher restores the real one.
    static void SetLauncher(Launcher launcher);
};

}  // namespace Orvex
