// `make install` into a staging folder: every file a desktop looks for is there and valid, and the
// installed game runs from another folder on its own assets.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "engine/core/Paths.h"
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) { return engine::paths::ReadFile(p.string()).value_or(""); }

// The shell's command -v exits with 0 only when it finds the tool; its output is thrown away
// because only the exit code matters.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Sends both output streams to a file, so a failing test can print what the command said. Returns
// the exit code, or -1 if the shell did not end normally. In a chain such as "cd / && game" the
// redirection belongs to the last command and is opened after the cd, so a relative output path
// would resolve from the new folder. Paths go inside single quotes and must not contain one.
int Shell(const std::string& command, const fs::path& output) {
    const int rc = std::system((command + " >'" + output.string() + "' 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class Install : public ::testing::Test {
protected:
    // Installs once for the whole suite. DESTDIR is put in front of the prefix, so /usr lands in
    // stage_/usr. The exit code is only stored here; each test asserts it first, because its other
    // checks mean nothing after a failed install.
    static void SetUpTestSuite() {
        stage_ = pd::test::TempPath("plumdrop-install");
        fs::remove_all(stage_);
        fs::create_directories(stage_);
        installRc_ = Shell("DESTDIR='" + stage_.string() + "' '" PD_CMAKE "' --install '" PD_BUILD_DIR "' --prefix /usr",
                         stage_ / "install.txt");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code overload reports a failed clean-up through ec instead of throwing.
        fs::remove_all(stage_, ec);
    }
    static fs::path Usr() { return stage_ / "usr"; }
    static inline fs::path stage_;
    // Starts as a failure value, so an install that never ran cannot pass for a good one.
    static inline int installRc_ = -1;
};

TEST_F(Install, PutsTheGameItsAssetsAndTheDesktopFilesWhereADesktopFindsThem) {
    ASSERT_EQ(installRc_, 0) << ReadAll(stage_ / "install.txt");
    const fs::path share = Usr() / "share";
    for (const fs::path& p : {Usr() / "bin/plumdrop", share / "plumdrop/assets/Scenes/Emoji.json",
                              share / "plumdrop/assets/Emoji/emoji_atlas.png",
                              share / "applications/com.plumdrop.game.desktop",
                              share / "metainfo/com.plumdrop.game.metainfo.xml",
                              share / "icons/hicolor/scalable/apps/com.plumdrop.game.svg"})
        EXPECT_TRUE(fs::exists(p)) << p;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        // For size 16 the path is icons/hicolor/16x16/apps/com.plumdrop.game.png.
        EXPECT_TRUE(fs::exists(share / "icons/hicolor" / (n + "x" + n) / "apps/com.plumdrop.game.png")) << n;
    }
    // The desktop entry names the binary and the icon that were installed.
    const std::string entry = ReadAll(share / "applications/com.plumdrop.game.desktop");
    // The newlines on both sides demand the whole line: TryExec=plumdrop or Exec=plumdrop with
    // arguments would not match.
    EXPECT_NE(entry.find("\nExec=plumdrop\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=com.plumdrop.game\n"), std::string::npos);
}

TEST_F(Install, DesktopEntryAndMetainfoPassTheirValidators) {
    ASSERT_EQ(installRc_, 0);
    const fs::path share = Usr() / "share";
    if (!Have("desktop-file-validate") || !Have("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli missing: run scripts/install-deps";
    EXPECT_EQ(Shell("desktop-file-validate '" + (share / "applications/com.plumdrop.game.desktop").string() + "'",
                  stage_ / "desktop.txt"),
              0)
        << ReadAll(stage_ / "desktop.txt");
    // With --no-net the result does not depend on a connection.
    EXPECT_EQ(Shell("appstreamcli validate --no-net --pedantic '" +
                      (share / "metainfo/com.plumdrop.game.metainfo.xml").string() + "'",
                  stage_ / "metainfo.txt"),
              0)
        << ReadAll(stage_ / "metainfo.txt");
}

TEST_F(Install, TheInstalledGameRunsFromAnyFolderOnItsOwnAssets) {
    ASSERT_EQ(installRc_, 0);
    const fs::path data = stage_ / "data", dump = stage_ / "state.json";
    // Starting from / means that asset paths relative to the build folder cannot work by accident.
    const int rc = Shell("cd / && '" + (Usr() / "bin/plumdrop").string() + "' --headless --frames 240 --data-dir '" +
                           data.string() + "' --dump-state '" + dump.string() + "'",
                       stage_ / "run.txt");
    const std::string out = ReadAll(stage_ / "run.txt");
    ASSERT_EQ(rc, 0) << out;
    // The reported folder must be the staged one, so a game that picked up assets from elsewhere
    // fails here even if it ran well.
    EXPECT_NE(out.find("assets in " + (Usr() / "share/plumdrop/assets").string()), std::string::npos) << out;
    EXPECT_NE(out.find("start-up done"), std::string::npos) << out;
    // The opening brace asks for at least one block; an empty list would not match.
    EXPECT_NE(ReadAll(dump).find("\"blocks\":[{"), std::string::npos) << "no board was loaded";
}

}  // namespace
