/*
 * Feeds lines to ParseLine and compares the command, the arguments and whether the line was
 * refused. A blank line is accepted with an empty command, which differs from a refusal.
 */
#include "engine/console/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::console::ParseLine;

namespace {
struct Case {
    std::string line;
    std::string command;
    std::vector<std::string> args;
    bool refused = false;
};
}  // namespace

// Quotes join with the text they touch, so b"c d"e is one word. An empty pair of quotes counts as
// an argument but not as a command. Control characters are refused, while bytes that are not valid
// UTF-8 pass through unchanged.
TEST(CommandLine, SplitsWordsAndHonoursQuotes) {
    const std::vector<Case> cases = {
        {"", "", {}},
        {"    \t  ", "", {}},
        {"next", "next", {}},
        {"  set_res   3\t4  ", "set_res", {"3", "4"}},
        {"say \"hello world\" x", "say", {"hello world", "x"}},
        {"say 'it is' \"a \\\"b\\\"\"", "say", {"it is", "a \"b\""}},
        {"a \"\" b", "a", {"", "b"}},
        {"a b\"c d\"e", "a", {"bc de"}},
        {"say \"open", "", {}, true},
        {"say 'open", "", {}, true},
        {"\"\" x", "", {}, true},
        {"bad\x01line", "", {}, true},
        {std::string(10000, 'x'), "", {}, true},
        {std::string("\xff\xfe \xc3\x28"), "\xff\xfe", {"\xc3\x28"}},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters so the 10000-character case does not flood the failure output.
        SCOPED_TRACE(c.line.substr(0, 40));
        auto p = ParseLine(c.line);
        EXPECT_EQ(!p.ok(), c.refused) << p.error;
        if (c.refused) continue;
        EXPECT_EQ(p.command, c.command);
        EXPECT_EQ(p.args, c.args);
    }
}

TEST(CommandLine, LimitsWordCount) {
    // The command counts as a word too, so adding kMaxWords arguments gives one word too many.
    // Dropping the last " a" brings the line exactly to the limit.
    std::string line = "cmd";
    for (size_t i = 0; i < engine::console::kMaxWords; ++i) line += " a";
    EXPECT_FALSE(ParseLine(line).ok());
    line.resize(line.size() - 2);
    auto p = ParseLine(line);
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.args.size(), engine::console::kMaxWords - 1);
}
