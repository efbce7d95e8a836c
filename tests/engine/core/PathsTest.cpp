#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Paths.h"

namespace fs = std::filesystem;
using namespace engine;

TEST(Paths, ReadFileGivesEveryByteOrNothing) {
    const fs::path dir = fs::temp_directory_path() / ("paths-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Binary bytes (a NUL, a CR LF) and a file larger than one read buffer come back unchanged.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) % 251);
    const std::pair<std::string, std::string> files[] = {
        {"small.bin", std::string("a\0b\r\nc", 6)}, {"empty.bin", ""}, {"big.bin", big}};
    for (const auto& [name, bytes] : files) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        auto read = paths::ReadFile((dir / name).string());
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(*read, bytes) << name;
    }
    EXPECT_FALSE(paths::ReadFile((dir / "missing.bin").string()));
    EXPECT_FALSE(paths::ReadFile(dir.string()));  // a folder is not a file
    // Files that report no size are read to their end.
    auto status = paths::ReadFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
    fs::remove_all(dir);
}
