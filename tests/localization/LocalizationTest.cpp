/*
 * Checks the packaged language files, the choice of the starting language and the loading of texts
 * and fonts. The table tests read the files directly and need no world; the loading tests put a
 * Localization into the fixture's world and drive it through Initialize or LoadLanguage, stepping
 * frames when a callback or a destruction is due. Texts sit in the static Localization::contents,
 * so a test can swap that table to see whether a load took place. Environment variables, the store
 * and the asset roots are shared by the whole process, so tests set them before use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "LocalizationFixture.h"
#include "engine/core/ResourcePackage.h"
#include "localization/LanguageData.h"
#include "storage/OfflineData.h"
#include "storage/StoreKeys.h"
#include "tests/support/TempPath.h"

namespace {

// Splits the raw file instead of going through TextTable, so repeated identifiers stay visible.
// "HOME_PLAY|Play" gives "HOME_PLAY", and a line without a bar is taken whole. A missing file
// gives an empty list, which the caller then reports as lacking every English identifier.
std::vector<std::string> Ids(const std::string& code) {
    std::vector<std::string> ids;
    auto text = engine::paths::ReadAssetText("Localizations/" + code + ".txt");
    if (!text) return ids;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(start, end - start);
        // Lines of only spaces, tabs or a carriage return carry no identifier.
        if (line.find_first_not_of(" \t\r") != std::string::npos) ids.push_back(line.substr(0, line.find('|')));
        start = end + 1;
    }
    return ids;
}

// Sets or, with a null value, unsets a variable until the end of the scope. Guards on the same
// name may be nested, since each restores what it found and they are destroyed in reverse order.
// The name pointer is kept, not copied, so it must outlive the guard; the tests pass literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned. The flag tells a
        // variable that was empty from one that was not set, so each is restored as it was.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

// ------------------------------------------------------------------ packaged data

TEST(LanguageTable, ElevenLanguagesEachWithEnglishsIdentifiersAndNoEmptyText) {
    engine::paths::SetAssetRoots({PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});
    auto data = LanguageData::Load(Localization::kLanguageDataPath);
    std::vector<std::string> codes;
    for (const auto& i : data->infos) codes.push_back(i.Name);
    // Compares the order as well as the codes.
    EXPECT_EQ(codes, (std::vector<std::string>{"EN", "AR", "DE", "ES", "FR", "JP", "KR", "PT", "RU", "VI", "ZH"}));

    const auto en = Ids("EN");
    const std::set<std::string> enSet(en.begin(), en.end());
    // A set drops duplicates, so a smaller set than list means that an identifier occurs twice.
    ASSERT_EQ(enSet.size(), en.size()) << "EN.txt repeats an identifier";
    for (const auto& code : codes) {
        SCOPED_TRACE(code);
        const auto ids = Ids(code);
        const std::set<std::string> set(ids.begin(), ids.end());
        // Checked in both directions: first what this language lacks, then what it has beyond
        // English. Non-fatal failures let one run list every difference.
        for (const auto& id : en) {
            if (!set.count(id)) ADD_FAILURE() << code << ".txt lacks " << id;
        }
        for (const auto& id : ids) {
            if (!enSet.count(id)) ADD_FAILURE() << code << ".txt has an identifier EN.txt lacks: " << id;
        }
        EXPECT_EQ(ids.size(), set.size()) << "an identifier repeats";
        const TextTable table = *TextTable::LoadPackaged(code);
        const TextTable english = *TextTable::LoadPackaged("EN");
        for (const auto& id : en) {
            const std::string* t = table.Find(id);
            // Already reported as lacking above.
            if (!t) continue;
            EXPECT_NE(t->find_first_not_of(" \t\r"), std::string::npos) << id << " is blank";
            // A number the code fills in must have its place in every language.
            if (english.Find(id)->find("{0}") != std::string::npos) {
                EXPECT_NE(t->find("{0}"), std::string::npos) << id;
            }
        }
        const LanguageInfo* info = data->Find(code);
        // The code's own answer and the data must agree: a language has its own font package
        // exactly when its entry names a bundle path.
        EXPECT_EQ(Localization::HasOwnFontPackage(code), !info->bundlePath.empty());
        if (!info->bundlePath.empty()) {
            EXPECT_TRUE(engine::paths::FindAsset(info->bundlePath)) << info->bundlePath;
        }
    }
}

TEST(LanguageTable, SizeClassesAndUnknownCode) {
    LanguageInfo info;
    // Sizes 0 to 7 each have a value; anything outside that range, such as 8, -1 or 1000, gets 50,
    // the same as size 4.
    const std::pair<int, int> cases[] = {{0, 105}, {1, 85}, {2, 70}, {3, 60}, {4, 50}, {5, 45}, {6, 40}, {7, 35},
                                         {8, 50}, {-1, 50}, {1000, 50}};
    for (auto [size, expected] : cases) EXPECT_EQ(info.GetSize(static_cast<FONT_SIZE>(size)), expected) << size;

    // The data lists German alone, yet English must be there too.
    auto data = LanguageData::Parse(R"({"infos":[{"Name":"DE"}]})", "test");
    EXPECT_NO_THROW(data->GetLanguageInfo("DE"));
    EXPECT_NO_THROW(data->GetLanguageInfo("EN"));  // always there: the fallback
    try {
        data->GetLanguageInfo("de");
        ADD_FAILURE() << "codes are exact";
    } catch (const LanguageNotSupported& e) {
        EXPECT_STREQ(e.what(), "Language de has not supported yet");
    }
    // Empty text, the wrong JSON shape, an empty list and text that is no JSON must each still
    // give a table with English in it.
    for (const char* bad : {"", "[1,2]", "{\"infos\":[]}", "{\"infos\":7}", "not json"})
        EXPECT_TRUE(LanguageData::Parse(bad, "bad")->Find("EN")) << bad;
}

TEST(SystemLanguage, LocaleNamesAndTheirOrder) {
    // The language part before any underscore, dot or at sign decides, in either case:
    // "de_DE@euro" gives DE and "RU" gives RU. Some codes differ from the locale's own, as ja
    // gives JP and ko gives KR. A language the game lacks, such as it, gives EN, as do "C",
    // "POSIX" and an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "JP"}, {"zh_TW", "ZH"},      {"zh_CN.UTF-8", "ZH"}, {"pt_BR", "PT"}, {"it_IT", "EN"},
        {"C", "EN"},           {"POSIX", "EN"},      {"C.UTF-8", "EN"},     {"", "EN"},      {"ar_EG.UTF-8", "AR"},
        {"ko_KR.eucKR", "KR"}, {"de_DE@euro", "DE"}, {"RU", "RU"},          {"vi", "VI"},    {"es_MX", "ES"},
        {"fr_CA.UTF-8", "FR"}, {"en_GB", "EN"},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(Localization::CodeForLocale(locale), code) << locale;

    // The steps below peel off one variable at a time: LC_ALL counts before LC_MESSAGES, and that
    // before LANG.
    ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "ru_RU.UTF-8"), lang("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(Localization::GetSystemLanguage(), "RU");  // an empty LC_ALL does not count
    {
        // Ends with the inner block, which puts the empty LC_ALL back for the checks that follow.
        ScopedEnv all2("LC_ALL", "ko_KR.UTF-8");
        EXPECT_EQ(Localization::GetSystemLanguage(), "KR");
    }
    ScopedEnv messages2("LC_MESSAGES", nullptr);
    EXPECT_EQ(Localization::GetSystemLanguage(), "JP");
    ScopedEnv lang2("LANG", nullptr);
    EXPECT_EQ(Localization::GetSystemLanguage(), "EN");
}

// ------------------------------------------------------------------ loading

using LocalizationTest = LocalizationFixture;

TEST_F(LocalizationTest, StartsInTheStoredLanguageElseTheDesktopsAndFallsBackToEnglish) {
    // A stored value is used even when it is bad: XX on a German desktop ends in EN, not DE, and
    // logs an error. An unsupported desktop language ends in EN too, but quietly.
    const struct {
        const char* stored;  // nullptr: nothing stored
        const char* lang;
        const char* expected;
        bool logsError;
    } cases[] = {
        {nullptr, "de_DE.UTF-8", "DE", false},
        {"FR", "de_DE.UTF-8", "FR", false},
        {"XX", "de_DE.UTF-8", "EN", true},
        {"", "de_DE.UTF-8", "EN", true},  // stored but empty: the stored value is what counts
        {nullptr, "it_IT.UTF-8", "EN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " + c.lang);
        // Each case needs its own store, because the previous one saved its language.
        engine::KeyValueStore::SetDefault(engine::KeyValueStore::InMemory());
        if (c.stored) Orvex::OfflineData::SetString(Orvex::StoreKeys::LANGUAGE, c.stored);
        // LC_ALL and LC_MESSAGES would override LANG, so both are removed while the case runs.
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", c.lang);
        logged.clear();
        Localization* loc = MakeLocalization();
        loc->Initialize();
        EXPECT_EQ(loc->CurrentLanguage(), c.expected);
        ASSERT_NE(loc->CurrentLanguageInfo(), nullptr);
        EXPECT_EQ(loc->CurrentLanguageInfo()->Name, c.expected);
        // The language really in use is written back, so a stored XX becomes EN and the next start
        // no longer meets it.
        EXPECT_EQ(Orvex::OfflineData::GetString(Orvex::StoreKeys::LANGUAGE), c.expected);
        EXPECT_EQ(Logged("has not supported yet"), c.logsError);
        EXPECT_NE(Localization::GetTextWithID("HOME_PLAY"), "HOME_PLAY");
        // The frames let the destruction finish, so the next case starts without the former
        // component.
        world->Destroy(loc->GetNode());
        Frames();
    }
}

TEST_F(LocalizationTest, CallbackAfterTheFrameAndOnlyOnceForTheSameLanguage) {
    Localization* loc = MakeLocalization();
    int done = 0;
    loc->LoadLanguage("DE", false, [&] { ++done; });
    EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "Spielen");  // texts are in at once
    EXPECT_EQ(done, 0);                                               // the callback waits for the frame's end
    EXPECT_TRUE(loc->IsLoading());
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(loc->IsLoading());

    // A marker no file contains: if it survives a call, nothing was loaded. The plain repeat keeps
    // it, while the forced one brings "Spielen" back.
    Localization::contents = TextTable::Parse("HOME_PLAY|marker");
    loc->LoadLanguage("DE", false, [&] { ++done; });
    EXPECT_EQ(done, 2);  // at once, loading nothing
    EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "marker");
    loc->LoadLanguage("DE", true, nullptr);  // forced: loaded again
    EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "Spielen");
    // An unknown identifier comes back as its own text.
    EXPECT_EQ(Localization::GetTextWithID("NO_SUCH_ID"), "NO_SUCH_ID");
}

TEST_F(LocalizationTest, JapaneseFontComesWithItsPackageAndGoesWhenUnused) {
    Localization* loc = MakeLocalization();
    loc->LoadLanguage("JP", false, nullptr);
    // The id is kept apart because the entry's font handle is emptied on the change to English,
    // and the id is still needed to ask whether the font is loaded.
    const engine::FontId jp = loc->CurrentLanguageInfo()->RegularFont.id;
    ASSERT_TRUE(text->Fonts().IsValid(jp));
    EXPECT_EQ(loc->CurrentLanguageInfo()->RegularFont.name, "mplus1-regular");
    EXPECT_TRUE(loc->CurrentLanguageInfo()->OutlineMaterial);
    EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "あそぶ");
    // Its chain falls back to the English font, so Latin letters and digits draw.
    const auto chain = engine::ui::ResolveFontChain("mplus1-regular");
    ASSERT_NE(text->Chain(chain), nullptr);
    EXPECT_EQ(text->Chain(chain)->faces.size(), 2u);
    // The total with the Japanese font in memory, compared below after the unload and again after
    // the second load.
    const size_t withJapanese = text->FontBytes();

    // Taken before the change, since CurrentLanguageInfo then returns the English entry.
    LanguageInfo* jpInfo = loc->CurrentLanguageInfo();
    loc->LoadLanguage("EN", false, nullptr);
    EXPECT_FALSE(jpInfo->RegularFont);  // the package and the entry's font are let go
    EXPECT_FALSE(jpInfo->OutlineMaterial);
    EXPECT_TRUE(text->Fonts().IsValid(jp));  // labels keep drawing until unused assets go
    world->UnloadUnusedAssets();
    EXPECT_FALSE(text->Fonts().IsValid(jp));
    EXPECT_LT(text->FontBytes(), withJapanese);

    loc->LoadLanguage("JP", false, nullptr);
    EXPECT_TRUE(text->Fonts().IsValid(loc->CurrentLanguageInfo()->RegularFont.id));
    // Equal, not merely larger: going away and back must leave no second copy of the font.
    EXPECT_EQ(text->FontBytes(), withJapanese);
}

TEST_F(LocalizationTest, BadFilesKeepTheGameReadable) {
    // A second asset root ahead of the game's: a damaged Japanese package, a Russian package without
    // its font, and a language whose text file is missing.
    const auto root = pd::test::TempPath("pd_loc_bad");
    // An earlier run that was cut short may have left its files here.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "FontPackages");
    std::filesystem::create_directories(root / "Localizations");
    // Read while the roots still point at the game's assets, then one byte in the middle is
    // changed by flipping four of its bits. The length stays the same, so the damage is in the
    // content, not in a cut-off file.
    std::string good = *engine::paths::ReadFile(*engine::paths::FindAsset("FontPackages/JP.pack"));
    good[good.size() / 2] ^= 0x55;
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before anything reads it. The two writes below rely on the same.
    std::ofstream(root / "FontPackages/JP.pack", std::ios::binary) << good;
    // Built by the engine's own packer, so the package itself is well formed; the font named in
    // the table is simply not in it.
    std::ofstream(root / "FontPackages/RU.pack", std::ios::binary)
        << engine::ResourcePackage::Build({{"something else", "x"}});
    std::ofstream(root / "Localizations/TestData.json")
        << R"({"infos":[{"Name":"EN","RegularFont":{"name":"Fonts/NotoSans-Regular.ttf"}},
                        {"Name":"JP","bundlePath":"FontPackages/JP.pack","fontPath":"Mplus1-Regular"},
                        {"Name":"RU","bundlePath":"FontPackages/RU.pack","fontPath":"NotoSans-Cyrillic"},
                        {"Name":"QQ","RegularFont":{"name":"Fonts/NotoSans-Regular.ttf"}}]})";
    // What the test root lacks, such as the English texts, still comes from the game's folders
    // behind it.
    engine::paths::SetAssetRoots({root.string(), PD_GEN_ASSETS_DIR, PD_ASSETS_DIR});

    auto* node = world->CreateNode("Localization");
    auto* loc = node->AddComponent<Localization>();
    // Given before the first load, so the component uses this table and not the packaged one.
    loc->languageData = LanguageData::Parse(*engine::paths::ReadAssetText("Localizations/TestData.json"), "test");
    for (const char* code : {"JP", "RU"}) {
        SCOPED_TRACE(code);
        logged.clear();
        loc->LoadLanguage(code, true, nullptr);
        // Both kinds of broken package must be logged and end in English, with the reported
        // language and the texts agreeing.
        EXPECT_TRUE(Logged("font package FontPackages/")) << (logged.empty() ? "" : logged.front());
        EXPECT_EQ(loc->CurrentLanguage(), "EN");
        EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "Play");
    }
    logged.clear();
    // QQ is in the table, so the lookup of its entry succeeds and the failure comes from its
    // missing texts.
    loc->LoadLanguage("QQ", false, nullptr);
    EXPECT_TRUE(Logged("Cannot find language QQ"));
    EXPECT_EQ(Localization::GetTextWithID("HOME_PLAY"), "Play");  // the former texts stay
    std::filesystem::remove_all(root);
}
