// Every fuzz corpus file through the board reader in the normal build, and every packaged starting
// board read as the game reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/BoardReaderFuzzer.h"
#include "gameplay/Level.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings and odd bytes as they are on disk. A file that can't be opened
// gives an empty string, so it shows up later as a board that fails to parse.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(BoardCorpus, EveryFileReadsWithoutCrashingAndStaysInsideTheLimits) {
    const fs::path corpus = fs::path(PD_ASSETS_DIR).parent_path() / "fuzz" / "corpus" / "board_reader";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    // Without this flag the test would also pass on an empty folder or one that lacks the valid
    // board.
    bool sawValid = false;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = ReadAll(entry.path());
        EXPECT_TRUE(fuzz::CheckBoardText(text)) << entry.path();
        if (entry.path().filename() == "valid_board.json") {
            const auto board = Plumdrop::board::FromJson(text, "valid board");
            ASSERT_TRUE(board.has_value());
            EXPECT_FALSE(board->listsBlocks.empty());
            sawValid = true;
        }
        if (entry.path().filename() == "five_thousand_blocks.json") {
            const auto board = Plumdrop::board::FromJson(text, "many blocks");
            ASSERT_TRUE(board.has_value());
            // An overlong list is cut down to the limit and the board is still accepted, not
            // refused.
            EXPECT_LE(int(board->listsBlocks.size()), Plumdrop::board::kMaxBlocks);
        }
    }
    EXPECT_TRUE(sawValid);
}

TEST(PackagedBoards, EachIsAPlausibleOpening) {
    const fs::path levels = fs::path(PD_ASSETS_DIR) / "Levels";
    // The upper bound is included, so this reads TotalLevel + 1 boards, starting at 0.
    for (int n = 0; n <= Plumdrop::Level::TotalLevel; ++n) {
        // Drops the first seven characters, the length of "Levels/", because the folder path above
        // already ends there.
        const std::string name = Plumdrop::Level::PackagedBoardPath(n).substr(7) + ".json";
        const std::string text = ReadAll(levels / name);
        const auto board = Plumdrop::board::FromJson(text, name);
        ASSERT_TRUE(board.has_value()) << name;
        EXPECT_EQ(board->levelID, n) << name;
        EXPECT_GE(board->listsBlocks.size(), 4u) << name;
        EXPECT_EQ(board->score, 0) << name << ": a new game starts at 0";
        std::set<int> values;
        for (const auto& b : board->listsBlocks) values.insert(b.level);
        // Four blocks of level 2 would fail, while two of level 2 and two of level 4 pass.
        EXPECT_GE(values.size(), 2u) << name;
    }
}

}  // namespace
