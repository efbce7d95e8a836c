// Scratch paths for tests. Several checkouts run their suites on one machine at once, and ctest
// runs each test in its own process, so a fixed name under the temp folder would be shared.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace pd::test {

// `name` under the test temp folder, made this process's own by its id.
inline std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
}

// TempPath for the running test: the tests of one process, run one after another by a plain run of
// the executable, never share a path either.
inline std::filesystem::path TestTempPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "suite";
    std::replace(test.begin(), test.end(), '/', '_');  // parameterised names
    return TempPath(name + "-" + test);
}

// An empty folder of its own (whatever an earlier run left at the path is removed first), removed
// with everything in it when the object goes, whether the test passed or not.
class ScratchDir {
public:
    explicit ScratchDir(std::filesystem::path path) : path_(std::move(path)) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace pd::test
