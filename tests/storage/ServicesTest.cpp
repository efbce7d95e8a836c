// The services' file, web-request, analytics and device utilities the storage layer leans on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <net/if.h>
#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "services/HapticFeedback.h"
#include "services/Logger.h"
#include "services/OrvexSDK.h"
#include "services/TrackingManager.h"
#include "services/Utils.h"
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;
using Orvex::Utils;

namespace {

// A small record for the save and request tests. The macro generates its JSON conversions, and
// reading throws when a field is missing or has the wrong type.
struct Record {
    std::string name;
    int level = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Record, name, level)
};

// Points the data folder at a temporary path and records log lines, so the tests can check both
// the files left on disk and what was reported.
class ServicesTest : public ::testing::Test {
protected:
    struct Line {
        engine::log::Level level;
        std::string tag, message;
    };
    void SetUp() override {
        dir_ = pd::test::TestTempPath("services");
        engine::paths::SetDataDir(dir_.string());
        sink_ = engine::log::AddSink(
            [](void* user, engine::log::Level level, std::string_view tag, std::string_view message) {
                static_cast<ServicesTest*>(user)->lines_.push_back({level, std::string(tag), std::string(message)});
            },
            this);
    }
    void TearDown() override {
        engine::log::RemoveSink(sink_);
        // The switch is global. Restoring it here keeps later tests from running muted even if the
        // logger test stops halfway.
        Orvex::Logger::EnableLog = true;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Searches the message text, not the tag, and is case-sensitive.
    bool Logged(std::string_view text) const {
        for (const auto& l : lines_)
            if (l.message.find(text) != std::string::npos) return true;
        return false;
    }
    fs::path dir_;
    std::vector<Line> lines_;
    int sink_ = 0;
};

// A name must be one plain path component. A leading dot is fine, as in .hidden, but two dots in a
// row are refused even in the middle, as in x..y, and so are both kinds of slash and a line break.
TEST_F(ServicesTest, FileNamesMustStayInsideTheSaveFolder) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"save.bin", true},  {"game.bin", true},      {".hidden", true}, {"", false},
                 {".", false},        {"..", false},           {"../x", false},   {"a/b", false},
                 {"/etc/passwd", false}, {"a\\b", false},      {"x..y", false},   {"bad\nname", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::IsValidFileName(c.name), c.ok) << c.name;
    }
    EXPECT_FALSE(Utils::SaveFile("../escape.bin", "x"));
    // Had the name been followed, the file would have landed in the parent folder, so that is
    // where the test looks.
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.bin"));
    EXPECT_FALSE(Utils::LoadFile("../escape.bin"));
    EXPECT_TRUE(Logged("refused file name"));
}

TEST_F(ServicesTest, RecordFilesRoundTrip) {
    EXPECT_FALSE(Utils::IsSaveFileExist("save.bin"));
    EXPECT_FALSE(Utils::LoadFile("save.bin"));
    // Seven bytes with a zero in the middle show that contents are handled by length and not cut
    // at the first zero.
    std::string bytes("bin\0ary", 7);
    ASSERT_TRUE(Utils::SaveFile("save.bin", bytes));
    EXPECT_TRUE(Utils::IsSaveFileExist("save.bin"));
    EXPECT_EQ(Utils::LoadFile("save.bin"), bytes);
    EXPECT_TRUE(Utils::DeleteSaveFile("save.bin"));
    EXPECT_FALSE(Utils::IsSaveFileExist("save.bin"));
    // Deleting a file that is already gone counts as success, so callers need not check for it
    // first.
    EXPECT_TRUE(Utils::DeleteSaveFile("save.bin"));

    ASSERT_TRUE(Utils::SaveRecord("cfg.bin", Record{"emoji", 7}));
    auto back = Utils::LoadRecord<Record>("cfg.bin");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "emoji");
    EXPECT_EQ(back->level, 7);
}

TEST_F(ServicesTest, DamagedRecordGivesNothingAndSaysWhy) {
    // Three kinds of damage: text that is not JSON, valid JSON with a number where the name should
    // be a string, and an empty file.
    const char* bad[] = {"not json", "{\"name\": 3}", ""};
    for (const char* text : bad) {
        ASSERT_TRUE(Utils::SaveFile("cfg.bin", text));
        std::string why;
        EXPECT_FALSE(Utils::LoadRecord<Record>("cfg.bin", &why)) << text;
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(ServicesTest, UnwritableSaveFolderFailsWithALogLine) {
    { std::ofstream(dir_ / "blocker") << "x"; }
    // The data folder is placed beneath a regular file, so it cannot be created. This fails
    // whatever the user's permissions, unlike a folder made read-only.
    engine::paths::SetDataDir((dir_ / "blocker" / "inside").string());
    lines_.clear();
    EXPECT_FALSE(Utils::SaveFile("save.bin", "x"));
    EXPECT_TRUE(Logged("SaveFile: cannot write"));
    engine::paths::SetDataDir(dir_.string());
}

TEST_F(ServicesTest, DecodeBase64GivesEmptyTextForBadInput) {
    EXPECT_EQ(Utils::DecodeBase64("aHR0cHM6Ly9leGFtcGxlLnRlc3Qv"), "https://example.test/");
    lines_.clear();
    // A percent sign is outside the base64 alphabet. The caller gets empty text, the same as for
    // empty input, so the log line is the sign of failure.
    EXPECT_EQ(Utils::DecodeBase64("%%%"), "");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].tag, "[Orvex]");
}

TEST_F(ServicesTest, GetRequestCarriesTheTokenButNeverLogsIt) {
    const std::string token = "s3cret-services-token";
    auto req = Utils::GetRequest("file:///etc/passwd", "POST", token, Utils::GetBodyRawFromSerializeClass(Record{"a", 1}), 5);
    EXPECT_EQ(req->Method(), "POST");
    EXPECT_EQ(req->Timeout(), 5);
    // The lookup uses lower case on purpose unlike the plain request below, as HTTP header names
    // do not depend on case.
    EXPECT_TRUE(req->HasHeader("authorization"));
    // Both sides are compared as parsed JSON, so field order and spacing in the body do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(req->Body()), (nlohmann::json{{"name", "a"}, {"level", 1}}));
    // Building a request does not start it; the caller must send it.
    EXPECT_FALSE(req->IsSent());
    req->Send();  // refused at once: file addresses are never fetched
    EXPECT_TRUE(req->IsDone());
    EXPECT_TRUE(req->IsConnectionError());
    // The refusal reports an error, so both the log and the error text are searched for the token.
    EXPECT_FALSE(Logged(token));
    EXPECT_EQ(req->Error().find(token), std::string::npos);

    auto plain = Utils::GetRequest("https://example.test/", "GET", "", "", 0);
    // An empty token leaves the header out altogether instead of sending it blank.
    EXPECT_FALSE(plain->HasHeader("Authorization"));
}

TEST_F(ServicesTest, EventsAreAppendedAsJsonLines) {
    Orvex::TrackingManager::SendEvent("GAME_GET_NEW_EMOJI", "7");
    Orvex::TrackingManager::SendEvent("GAME_BOMB_USE");
    // The quote and line break in the name must be escaped in the file. A raw line break would
    // split the event over two lines, and parsing either half would throw.
    Orvex::TrackingManager::SendEvent("quote\"and\nnewline", "", 3);
    std::ifstream in(dir_ / "analytics.jsonl");
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "GAME_GET_NEW_EMOJI");
    EXPECT_EQ(events[0]["value"], "7");
    // The level is left out when the caller gives none, while an omitted value is still written as
    // an empty string.
    EXPECT_FALSE(events[0].contains("level"));
    EXPECT_EQ(events[1]["value"], "");
    EXPECT_EQ(events[2]["event"], "quote\"and\nnewline");
    EXPECT_EQ(events[2]["level"], 3);
    std::string time = events[0]["time"];
    // The length is fixed: 10 for the date, 1 for the T, 12 for the time with milliseconds and 1
    // for the Z make 24.
    EXPECT_EQ(time.size(), 24u);  // 2024-05-01T12:00:00.123Z
    EXPECT_EQ(time.back(), 'Z');
}

TEST_F(ServicesTest, LoggerHonoursEnableLogButAlwaysWritesErrors) {
    Orvex::Logger::EnableLog = false;
    Orvex::Logger::Info("quiet", "[SoundSystem]");
    Orvex::Logger::Warning("quiet", "[SoundSystem]");
    Orvex::Logger::Error("loud", "[SoundSystem]");
    // Of the three calls made while logging is off, the error alone gets through.
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].tag, "[SoundSystem]");
    EXPECT_EQ(lines_[0].message, "loud");
    Orvex::Logger::EnableLog = true;
    Orvex::Logger::Info("heard", "[Localization]");
    // The earlier error and the new information line make two, so switching logging back on takes
    // effect at once.
    EXPECT_EQ(lines_.size(), 2u);
}

TEST(OrvexSDK, DesktopAnswers) {
    EXPECT_FALSE(Orvex::SDK::OrvexSDK::IsOtherAudioSourcesPlaying());
    EXPECT_FALSE(Orvex::SDK::OrvexSDK::IsAppInstalled("com.example.game"));
    EXPECT_EQ(Orvex::SDK::OrvexSDK::GetPlayerActivity(), nullptr);
    EXPECT_EQ(Orvex::SDK::OrvexSDK::GetPlayerContext(), nullptr);
    (void)Orvex::SDK::OrvexSDK::IsInternetConnected();  // depends on the machine; must simply answer
    // Nothing is compared here; the call just has to return on a desktop.
    HapticFeedback::Generate(UIFeedbackType::ImpactLight);
    // The numeric values are pinned, so reordering the enumeration or inserting a member before
    // Soft shows up here.
    EXPECT_EQ(static_cast<int>(UIFeedbackType::NONE), -1);
    EXPECT_EQ(static_cast<int>(UIFeedbackType::Soft), 7);
}

TEST(OrvexSDK, OnlyRoutableAddressesOnLiveInterfacesCount) {
    // Builds an IPv4 socket address from text. The port stays zero, as the rows below differ in
    // address and flags alone.
    auto v4 = [](const char* text) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, text, &a.sin_addr);
        return a;
    };
    auto v6 = [](const char* text) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a.sin6_addr);
        return a;
    };
    // An interface must be both up and running to count; two rows below each leave one of these
    // flags out.
    const unsigned live = IFF_UP | IFF_RUNNING;
    const struct {
        const char* what;
        unsigned flags;
        sockaddr_in addr;
        bool usable;
    } cases4[] = {
        {"lan address", live, v4("192.168.1.20"), true},
        {"interface down", IFF_RUNNING, v4("192.168.1.20"), false},
        {"no carrier", IFF_UP, v4("192.168.1.20"), false},
        {"loopback interface", live | IFF_LOOPBACK, v4("10.0.0.1"), false},
        {"loopback address", live, v4("127.0.0.1"), false},
        {"self-assigned", live, v4("169.254.3.4"), false},
    };
    for (const auto& c : cases4)
        EXPECT_EQ(Orvex::SDK::OrvexSDK::IsUsableInterface(c.flags, reinterpret_cast<const sockaddr*>(&c.addr)),
                  c.usable)
            << c.what;
    // The IPv6 pair mirrors this: fe80::1 is link-local and refused although the interface flags
    // are the same. They are named variables because the call needs their address.
    sockaddr_in6 global = v6("2001:db8::1"), linkLocal = v6("fe80::1");
    EXPECT_TRUE(Orvex::SDK::OrvexSDK::IsUsableInterface(live, reinterpret_cast<const sockaddr*>(&global)));
    EXPECT_FALSE(Orvex::SDK::OrvexSDK::IsUsableInterface(live, reinterpret_cast<const sockaddr*>(&linkLocal)));
    // The system's interface list can hold entries with no address, so null must be answered with
    // false.
    EXPECT_FALSE(Orvex::SDK::OrvexSDK::IsUsableInterface(live, nullptr));
}

}  // namespace
