/*
 * Runs command lines through a Console and reads the results back from the log, then tests the log
 * buffer by itself. The console finds commands in a shared registry and writes its echo, errors
 * and help text to a shared LogBuffer, so the fixture clears both before each test. A handler that
 * throws is turned into a log line and a false result. The LogBuffer tests use buffers of their
 * own and leave the shared one alone.
 */
#include "engine/console/Console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

using namespace engine::console;

namespace {
// The console is built with the fixture, before SetUp clears the registry, so help must work
// without a registry entry made at construction.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommandRegistry::Shared().Clear();
        LogBuffer::Shared().Clear();
    }
    // Handlers may capture a test's local variables by reference, so none may stay registered once
    // the test is over.
    void TearDown() override { CommandRegistry::Shared().Clear(); }

    // The buffer must hold at least one line, as Size() - 1 would wrap around on an empty one.
    const LogEntry& Last() const { return LogBuffer::Shared().At(LogBuffer::Shared().Size() - 1); }

    std::unique_ptr<Console> console = std::make_unique<Console>();
};
}  // namespace

// Assert and exception lines share the error colour, and plain messages use the foreground colour.
TEST_F(ConsoleTest, CreationColours) {
    EXPECT_EQ(HexRgb(console->backgroundColor), "000000");
    EXPECT_EQ(HexRgb(console->foregroundColor), "FFFFFF");
    EXPECT_EQ(HexRgb(console->shellColor), "FFFFFF");
    EXPECT_EQ(HexRgb(console->inputColor), "00FFFF");
    EXPECT_EQ(HexRgb(console->warningColor), "FFEB04");
    EXPECT_EQ(HexRgb(console->errorColor), "FF0000");
    EXPECT_EQ(HexRgb(console->ColorFor(LogType::Assert)), "FF0000");
    EXPECT_EQ(HexRgb(console->ColorFor(LogType::Exception)), "FF0000");
    EXPECT_EQ(HexRgb(console->ColorFor(LogType::Message)), "FFFFFF");
}

TEST_F(ConsoleTest, RunsHandlerOnlyInsideArgumentRange) {
    std::vector<Args> calls;
    ASSERT_TRUE(CommandRegistry::Shared().Register(
        {"goto", [&](const Args& a) { calls.push_back(a); }, 1, 2, "Go to episode", "<n> [part]"}));
    // Names are compared without regard to case, so this clashes with "goto". The next two are
    // refused for a space in the name and for a minimum above the maximum.
    EXPECT_FALSE(CommandRegistry::Shared().Register({"GOTO", nullptr, 0, 0, "dup"}));
    EXPECT_FALSE(CommandRegistry::Shared().Register({"two words", nullptr, 0, 0, ""}));
    EXPECT_FALSE(CommandRegistry::Shared().Register({"bad", nullptr, 2, 1, ""}));

    struct Case {
        std::string line;
        bool ran;
        LogType lastType;
    };
    const std::vector<Case> cases = {
        {"goto", false, LogType::Error},        {"goto 1", true, LogType::Input},
        {"Goto 1 \"a b\"", true, LogType::Input}, {"goto 1 2 3", false, LogType::Error},
        {"nope", false, LogType::Error},        {"goto \"1", false, LogType::Error},
        {"   ", true, LogType::Input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t before = calls.size();
        const uint64_t serial = LogBuffer::Shared().Serial();
        // A blank line succeeds and is echoed, but it must not reach a handler, which is why the
        // next check leaves it out.
        EXPECT_EQ(console->RunCommandLine(c.line), c.ran || c.line == "   ");
        EXPECT_EQ(calls.size(), before + (c.ran && c.line != "   " ? 1 : 0));
        // The growth of the serial is the number of lines this command logged, so the index is
        // that of the first of them. If an echo and an error were added, it is Size() - 2. That
        // first line must be the echo, even when the command is refused.
        EXPECT_EQ(LogBuffer::Shared().At(LogBuffer::Shared().Size() - (LogBuffer::Shared().Serial() - serial)).type,
                  LogType::Input);
        EXPECT_EQ(Last().type, c.lastType) << Last().message;
    }
    // The second successful call came from Goto 1 "a b": the quotes are gone and the space has not
    // split the argument.
    EXPECT_EQ(calls[1], (Args{"1", "a b"}));
    console->RunCommandLine("goto 1 2 3");
    EXPECT_NE(Last().message.find("1 to 2 arguments, got 3"), std::string::npos) << Last().message;
    EXPECT_NE(Last().message.find("usage: goto <n> [part]"), std::string::npos);
}

TEST_F(ConsoleTest, HandlerErrorsBecomeLogLines) {
    CommandRegistry::Shared().Register({"num", [](const Args& a) { ArgFloat(a, 0); }, 1, 1, ""});
    CommandRegistry::Shared().Register({"int", [](const Args& a) { ArgInt(a, 0); }, 1, 1, ""});
    CommandRegistry::Shared().Register({"boom", [](const Args&) { throw std::runtime_error("kaput"); }, 0, 0, ""});
    // Covers text, overflow, the special values, trailing characters, a fraction for an integer
    // and a number too large for 32 bits. The argument helpers must refuse them all instead of
    // passing on a partial or clamped value.
    for (const char* line : {"num abc", "num 1e999", "num nan", "num inf", "num 1x", "int 1.5", "int 99999999999"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(console->RunCommandLine(line));
        EXPECT_EQ(Last().type, LogType::Error);
    }
    EXPECT_TRUE(console->RunCommandLine("num -2.5"));
    EXPECT_TRUE(console->RunCommandLine("int +7"));
    EXPECT_FALSE(console->RunCommandLine("boom"));
    // An exception of the handler's own is logged as Exception with its text, whereas a bad
    // argument counts as a plain Error.
    EXPECT_EQ(Last().type, LogType::Exception);
    EXPECT_NE(Last().message.find("kaput"), std::string::npos);
}

TEST_F(ConsoleTest, HelpListsCommandsInOrder) {
    CommandRegistry::Shared().Register({"b", nullptr, 0, 0, "Second"});
    CommandRegistry::Shared().Register({"a", nullptr, 0, 1, "First", "[x]"});
    console->RunCommandLine("help");
    EXPECT_EQ(Last().type, LogType::ShellMessage);
    // The commands were registered as b, then a, so the list follows registration order and not
    // the alphabet.
    EXPECT_LT(Last().message.find("b - Second"), Last().message.find("a [x] - First"));
    console->RunCommandLine("help a");
    EXPECT_EQ(Last().message, "a [x]: First (0 to 1 arguments)");
    // Without a hint the range gives the argument form.
    CommandRegistry::Shared().Register({"c", nullptr, 1, 2, "Third"});
    CommandRegistry::Shared().Register({"d", nullptr, 2, -1, "Fourth"});
    console->RunCommandLine("help");
    EXPECT_NE(Last().message.find("\n  b - Second\n"), std::string::npos);
    EXPECT_NE(Last().message.find("\n  c <arg> [arg] - Third\n"), std::string::npos);
    // A maximum of -1 means no upper limit. The minimum of 2 gives two required arguments,
    // followed by an open-ended optional one.
    EXPECT_NE(Last().message.find("\n  d <arg> <arg> [arg...] - Fourth"), std::string::npos);
    console->RunCommandLine("help d");
    EXPECT_EQ(Last().message, "d <arg> <arg> [arg...]: Fourth (at least 2 arguments)");
    // Called with too few arguments, so the count check answers with the usage text and the null
    // handler is never reached.
    console->RunCommandLine("c");
    EXPECT_NE(Last().message.find("(usage: c <arg> [arg])"), std::string::npos);
}

TEST(LogBuffer, KeepsNewest512AndNotifiesEachAppend) {
    LogBuffer log;
    int notified = 0;
    const int id = log.Subscribe([&] { ++notified; });
    for (int i = 0; i < 600; ++i) log.Append(i % 2 ? LogType::Warning : LogType::Message, "line " + std::to_string(i));
    EXPECT_EQ(notified, 600);
    ASSERT_EQ(log.Size(), LogBuffer::kCapacity);
    EXPECT_EQ(log.At(0).message, "line 88");
    EXPECT_EQ(log.At(511).message, "line 599");
    EXPECT_EQ(log.At(511).type, LogType::Warning);
    log.Unsubscribe(id);
    log.Append(LogType::Message, "quiet");
    EXPECT_EQ(notified, 600);
}

TEST(LogBuffer, ListenerThatLogsDoesNotRecurse) {
    LogBuffer log;
    int calls = 0;
    int id = 0;
    // The lambda captures id by reference because its value is known only once Subscribe has
    // returned.
    id = log.Subscribe([&] {
        ++calls;
        // Appends while a notification is in progress. The line must be kept and lead to one more
        // call, in which the listener removes itself, so the buffer must also allow unsubscribing
        // from inside a callback.
        if (calls == 1) log.Append(LogType::Message, "from listener");
        if (calls == 2) log.Unsubscribe(id);
    });
    log.Append(LogType::Message, "first");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log.Size(), 2u);
    EXPECT_EQ(log.ListenerCount(), 0u);
}

TEST(LogBuffer, CleansMessages) {
    LogBuffer log;
    log.Append(LogType::Message, "bad \xff\xc3( end");
    // Each bad byte becomes its own replacement character, three bytes in UTF-8. The bracket
    // survives, because \xc3 does not swallow a following byte that cannot continue it.
    EXPECT_EQ(log.At(0).message, "bad \xEF\xBF\xBD\xEF\xBF\xBD( end");
    log.Append(LogType::Message, std::string(10000, 'y'));
    EXPECT_LE(log.At(1).message.size(), LogBuffer::kMaxMessageBytes);
    // A shortened message ends in an ellipsis, whose three bytes count towards the size limit.
    EXPECT_EQ(log.At(1).message.substr(log.At(1).message.size() - 3), "\xE2\x80\xA6");
    // A cut never splits a character.
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += "\xE2\x82\xAC";
    log.Append(LogType::Message, wide);
    // Cleaning the stored text again must change nothing, which would fail if a cut had left part
    // of a three-byte character. The large limit keeps this second pass from shortening it.
    EXPECT_EQ(SanitizeUtf8(log.At(2).message, 1 << 20), log.At(2).message);
}

TEST(LogBuffer, EngineLogLinesArriveOnPumpByType) {
    LogBuffer log;
    int notified = 0;
    log.Subscribe([&] { ++notified; });
    log.CaptureEngineLog();
    engine::log::Warning("[Test]", "careful");
    engine::log::Error("Bare", "broken");
    engine::log::Info("", "plain");
    // Captured lines wait outside the buffer until Pump, so engine logging does not call listeners
    // by itself.
    EXPECT_EQ(log.Size(), 0u);
    log.Pump();
    log.StopCapture();
    engine::log::Info("[Test]", "after stop");
    log.Pump();
    // One Pump notifies once for its three lines, unlike Append, which notifies each time. The
    // second Pump has nothing to deliver and stays quiet.
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(log.Size(), 3u);
    EXPECT_EQ(log.At(0).type, LogType::Warning);
    EXPECT_EQ(log.At(0).message, "[Test] careful");
    EXPECT_EQ(log.At(1).type, LogType::Error);
    // A tag without brackets gets them, while "[Test]" above is not wrapped twice.
    EXPECT_EQ(log.At(1).message, "[Bare] broken");
    EXPECT_EQ(log.At(2).type, LogType::Message);
}
