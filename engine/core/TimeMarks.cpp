/*
 * Appends time stamps to one file opened on first use: Mark formats a line with the current clock
 * value and writes it, and MarkOnce filters repeated names before it calls Mark.
 */
#include "engine/core/TimeMarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace engine::marks {

namespace {

int File() {
    static const int fd = [] {
        const char* path = std::getenv(kEnv);
        if (!path || !*path) return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

}  // namespace

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool Enabled() { return File() >= 0; }

void Mark(std::string_view name) {
    const int fd = File();
    if (fd < 0) return;
    char line[160];
    // The name is cut to 100 characters so that the number and the newline still fit in the
    // 160-byte buffer.
    int n = std::snprintf(line, sizeof line, "%.*s %.6f\n", int(std::min<size_t>(name.size(), 100)), name.data(), Now());
    if (n > 0) (void)!::write(fd, line, size_t(n));  // O_APPEND: one write is one whole line
}

void MarkOnce(std::string_view name) {
    if (File() < 0) return;
    static std::mutex mutex;
    static std::vector<std::string> done;
    {
        // The lock covers both the search and the insert, so two threads passing the same new name
        // cannot both get through.
        std::lock_guard lock(mutex);
        for (const auto& d : done)
            if (d == name) return;
        done.emplace_back(name);
    }
    Mark(name);
}

}  // namespace engine::marks
