// Scratch paths for tests. Several checkouts run their suites on one machine at once, and ctest
// runs each test in its own process, so a fixed name under the temp folder would be shared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pd::test {

// `name` under the test temp folder, made this process's own by its id.
inline std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
}

}  // namespace pd::test
