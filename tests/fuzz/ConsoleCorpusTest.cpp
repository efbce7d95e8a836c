// Every console-line corpus file through the parser and a console in the normal build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/ConsoleLineFuzzer.h"

namespace fs = std::filesystem;

TEST(ConsoleCorpus, EveryLineIsRunOrRefusedAndTheLogStaysBounded) {
    const fs::path corpus = fs::path(PD_ASSETS_DIR).parent_path() / "fuzz" / "corpus" / "console_line";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Many rounds so the log wraps past its bound.
        for (int i = 0; i < 60; ++i) EXPECT_TRUE(fuzz::CheckConsoleLine(ss.str())) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 8);
    EXPECT_EQ(engine::console::LogBuffer::Shared().Size(), engine::console::LogBuffer::kCapacity);
}
