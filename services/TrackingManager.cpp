#include "services/TrackingManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Paths.h"
#include "services/Logger.h"

namespace Orvex {

namespace {

constexpr std::string_view kTag = "[Orvex]";

// UTC, to the millisecond: "2024-05-01T12:00:00.123Z".
std::string NowText() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", int(ms));
    return buf;
}

// One line per failure streak, so a full disk does not flood the log.
bool failing = false;

}  // namespace

void TrackingManager::SendEvent(std::string_view eventName, std::string_view eventValue, std::optional<int> level) {
    if (eventName.empty()) {
        Logger::Error("SendEvent: event name is empty", kTag);
        return;
    }
    nlohmann::json line = {{"event", eventName}, {"value", eventValue}, {"time", NowText()}};
    if (level) line["level"] = *level;
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string path = engine::paths::InDataDir(kFileName);
    // O_APPEND with one write keeps each line whole even if two processes share the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    int err = ok ? 0 : errno;
    if (ok) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n != ssize_t(text.size())) {
            ok = false;
            err = n < 0 ? errno : ENOSPC;
        }
        ::close(fd);
    }
    if (!ok && !failing) Logger::Error("SendEvent: cannot append to " + path + ": " + std::strerror(err), kTag);
    failing = !ok;
}

}  // namespace Orvex
