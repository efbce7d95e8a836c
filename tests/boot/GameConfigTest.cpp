/*
 * Checks how configuration text becomes a GameConfig and goes back to text. The tests hand JSON to
 * FromJson with a source name, then look at the optional result, the values in it, and what was
 * reported, either as lines collected in lines_ or in an error string. A wrong value costs only
 * its own key, which falls back to its default, while text that is not a JSON object gives no
 * configuration. The last two tests apply the same reading to the packaged data file and to the
 * message record of the API's answer.
 */
#include "boot/GameConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/services/ServicesTestSupport.h"

using Orvex::GameConfig;

namespace {

class GameConfigTest : public ServicesTest {};

TEST_F(GameConfigTest, EmptyObjectGivesTheDefaults) {
    const auto c = GameConfig::FromJson("{}", "test");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->cfgId, "localConfig");
    EXPECT_EQ(c->pushNotificationMinLevel, 15);
    EXPECT_EQ(c->debugCode, "");
    EXPECT_EQ(c->reviewLevel, 10);
    EXPECT_FALSE(c->showCrossPromote);
    // The list is optional, so "not given" stays apart from "given but empty".
    EXPECT_FALSE(c->levelsData.has_value());
    EXPECT_TRUE(c->showAds);
    EXPECT_EQ(c->discordLink, "");
    EXPECT_TRUE(c->showarrow);
    EXPECT_EQ(c->PercentGift, 20);
    EXPECT_EQ(c->homeCrosspos, 1);
    EXPECT_FALSE(c->isShowEndImage);
    EXPECT_EQ(c->attMinLevel, 5);
    EXPECT_FALSE(c->checkiOS145);
    EXPECT_FLOAT_EQ(c->TimeShowingOffer, 20.0f);
    EXPECT_FLOAT_EQ(c->DelayTimeChain, 1.2f);
    // A missing key is normal and logs nothing; only a key with a bad value does.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(GameConfigTest, EveryFieldReadsAndWritesBackTheSame) {
    // Each known key has a value other than its default, so a field that was never read would
    // show. The zero and the negative number are accepted where they stand, and the unknown key is
    // passed over.
    const char* text = R"({"cfgId": "v7", "pushNotificationMinLevel": 3, "debugCode": "sos", "reviewLevel": 4,
        "showCrossPromote": true, "levelsData": ["Level_2", "Level_9"], "showAds": false,
        "discordLink": "https://chat.example.test/invite", "showarrow": false, "PercentGift": 55,
        "homeCrosspos": -2, "isShowEndImage": true, "attMinLevel": 0, "checkiOS145": true,
        "TimeShowingOffer": 12.5, "DelayTimeChain": 0.75, "unknownKey": [1, 2]})";
    const auto c = GameConfig::FromJson(text, "test");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->cfgId, "v7");
    EXPECT_EQ(c->pushNotificationMinLevel, 3);
    EXPECT_EQ(c->debugCode, "sos");
    EXPECT_EQ(c->reviewLevel, 4);
    EXPECT_TRUE(c->showCrossPromote);
    EXPECT_EQ(c->levelsData, (std::vector<std::string>{"Level_2", "Level_9"}));
    EXPECT_FALSE(c->showAds);
    EXPECT_EQ(c->discordLink, "https://chat.example.test/invite");
    EXPECT_FALSE(c->showarrow);
    EXPECT_EQ(c->PercentGift, 55);
    EXPECT_EQ(c->homeCrosspos, -2);
    EXPECT_TRUE(c->isShowEndImage);
    EXPECT_EQ(c->attMinLevel, 0);
    EXPECT_TRUE(c->checkiOS145);
    EXPECT_FLOAT_EQ(c->TimeShowingOffer, 12.5f);
    EXPECT_FLOAT_EQ(c->DelayTimeChain, 0.75f);
    // Both sides are optionals, so text that failed to read back would compare unequal too.
    EXPECT_EQ(GameConfig::FromJson(c->ToJson(), "again"), c);
    // Written in the record's order, times as short as they were given.
    const std::string out = c->ToJson();
    // find gives positions in the text. A missing "cfgId" would give npos, the largest value, and
    // fail the comparison.
    EXPECT_LT(out.find("cfgId"), out.find("DelayTimeChain"));
    EXPECT_NE(out.find("0.75"), std::string::npos);
    // An unset list is left out of the text altogether, not written as null or as an empty list.
    EXPECT_EQ(GameConfig{}.ToJson().find("levelsData"), std::string::npos);
}

TEST_F(GameConfigTest, ValuesOutOfSenseOrOfTheWrongKindAreLoggedAndDefaulted) {
    // Each text holds one bad value and nothing else, so the result must equal a default
    // GameConfig. Some values sit at a limit: 4294967296 is 2^32 and would wrap to 0 in 32 bits,
    // 1e39 fits a double but not a float, and 101 is one past a full percentage. Others are of a
    // near kind that must not be converted, such as "7" for a number or 0 for false.
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {R"({"attMinLevel": -1})", "attMinLevel"},
        {R"({"reviewLevel": -10})", "reviewLevel"},
        {R"({"pushNotificationMinLevel": 4294967296})", "pushNotificationMinLevel"},
        {R"({"attMinLevel": 5.5})", "attMinLevel"},
        {R"({"attMinLevel": "7"})", "attMinLevel"},
        {R"({"PercentGift": 101})", "PercentGift"},
        {R"({"TimeShowingOffer": -3})", "TimeShowingOffer"},
        {R"({"TimeShowingOffer": 1e39})", "TimeShowingOffer"},
        {R"({"DelayTimeChain": 1e300})", "DelayTimeChain"},
        {R"({"showAds": 0})", "showAds"},
        {R"({"debugCode": 42})", "debugCode"},
        {R"({"levelsData": "Level_1"})", "levelsData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // lines_ gathers over the whole test, so it is emptied to make the count and lines_[0]
        // belong to this case.
        lines_.clear();
        const auto config = GameConfig::FromJson(c.text, "test.json");
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(*config, GameConfig{});
        // Asserted, since lines_[0] is read next and must exist.
        ASSERT_EQ(CountLines(engine::log::Level::Warning, "[RemoteConfig]"), 1);
        EXPECT_NE(lines_[0].message.find(c.key), std::string::npos) << lines_[0].message;
        EXPECT_NE(lines_[0].message.find("test.json"), std::string::npos);
    }
    // Entries of the board list that are not names are dropped, the rest kept.
    lines_.clear();
    const auto mixed = GameConfig::FromJson(R"({"levelsData": ["Level_1", 3, null, "Level_4"]})", "test");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->levelsData, (std::vector<std::string>{"Level_1", "Level_4"}));
    // Two entries are dropped, 3 and null, but the list is reported once.
    EXPECT_EQ(CountLines(engine::log::Level::Warning, "[RemoteConfig]"), 1);
}

TEST_F(GameConfigTest, TextThatIsNotAnObjectIsNotAConfiguration) {
    // The array, the string and the number are valid JSON, yet only an object counts. The other
    // texts do not parse at all, including an object cut off before its closing brace.
    for (const char* text : {"", "not json", "[1, 2]", "\"text\"", "42", "{\"showAds\": true", "<html></html>"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(GameConfig::FromJson(text, "download", &error).has_value());
        EXPECT_NE(error.find("download"), std::string::npos) << error;
    }
}

TEST_F(GameConfigTest, PackagedCopyListsTheTwentyBoardsAndADebugCode) {
    // If the file cannot be opened, the stream stays empty and FromJson gives no value, so the
    // assertion after it reports the failure.
    std::ifstream in(std::filesystem::path(PD_ASSETS_DIR) / "Config" / "data.bin");
    std::stringstream ss;
    ss << in.rdbuf();
    const auto c = GameConfig::FromJson(ss.str(), "data.bin");
    ASSERT_TRUE(c.has_value());
    // The levels checked below, 5 and 10, equal the defaults, so they alone could not tell a good
    // entry from a rejected one. An empty log rules the rejected one out.
    EXPECT_TRUE(lines_.empty());
    ASSERT_TRUE(c->levelsData.has_value());
    ASSERT_EQ(c->levelsData->size(), 20u);
    EXPECT_EQ(c->levelsData->front(), "Level_1");
    EXPECT_EQ(c->levelsData->back(), "Level_20");
    EXPECT_EQ(c->attMinLevel, 5);
    EXPECT_EQ(c->reviewLevel, 10);
    // The code testers enter in the settings view: letters and digits only.
    ASSERT_FALSE(c->debugCode.empty());
    for (char ch : c->debugCode) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'));
}

TEST_F(GameConfigTest, ApiAnswerNeedsAnObjectWithATextMessage) {
    EXPECT_EQ(Orvex::SDK::ResponseData::FromJson(R"({"message": "https://x.test/c.json"})")->message,
              "https://x.test/c.json");
    // A missing message is accepted and reads as empty text.
    EXPECT_EQ(Orvex::SDK::ResponseData::FromJson("{}")->message, "");
    // Stricter than GameConfig: a message of the wrong kind refuses the whole record instead of
    // falling back to a default.
    for (const char* bad : {R"({"message": 121})", "[]", "oops", ""}) {
        std::string error;
        EXPECT_FALSE(Orvex::SDK::ResponseData::FromJson(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
