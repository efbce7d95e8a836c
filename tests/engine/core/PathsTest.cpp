/*
 * Checks file reading and the choice of the data folder against the real file system and
 * environment. The reading test writes files to a scratch folder and compares them byte for byte.
 * The folder test sets two environment variables for each case through scope guards, asks for the
 * path, and lets the guards restore the old values before the next case.
 */
#include "engine/core/Paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include "tests/support/TempPath.h"

namespace fs = std::filesystem;
using namespace engine;

TEST(Paths, ReadFileGivesEveryByteOrNothing) {
    const pd::test::ScratchDir scratch(pd::test::TempPath("paths-test"));
    const fs::path& dir = scratch.Path();
    // Binary bytes (a NUL, a CR LF) and a file larger than one read buffer come back unchanged.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide a power of two, so swapped or
    // repeated blocks of such a size would show up as a difference.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) % 251);
    // The length of 6 is given because a plain literal would end at the NUL and leave just "a".
    const std::pair<std::string, std::string> files[] = {
        {"small.bin", std::string("a\0b\r\nc", 6)}, {"empty.bin", ""}, {"big.bin", big}};
    for (const auto& [name, bytes] : files) {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before ReadFile opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        auto read = paths::ReadFile((dir / name).string());
        // The empty file must give an empty string, not the nothing that a missing file gives.
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(*read, bytes) << name;
    }
    EXPECT_FALSE(paths::ReadFile((dir / "missing.bin").string()));
    EXPECT_FALSE(paths::ReadFile(dir.string()));  // a folder is not a file
    // Files that report no size are read to their end.
    auto status = paths::ReadFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

namespace {

// Sets an environment variable for the scope and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied at once, since a later setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // Null removes the variable, while "" sets it to an empty value; the cases use both.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

std::string PasswordHome() {
    // Looks the user up by id, so the answer does not depend on HOME.
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(DefaultDataDir, FollowsTheBaseDirectoryRules) {
    const std::string pwHome = PasswordHome();
    ASSERT_FALSE(pwHome.empty());
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/plumdrop"},
        {nullptr, "/home/p", "/home/p/.local/share/plumdrop"},
        {"", "/home/p", "/home/p/.local/share/plumdrop"},
        {"relative/share", "/home/p", "/home/p/.local/share/plumdrop"},  // relative: ignored
        {"./share", "/home/p", "/home/p/.local/share/plumdrop"},
        {nullptr, nullptr, pwHome + "/.local/share/plumdrop"},  // no HOME: the password database
        {"rel", "", pwHome + "/.local/share/plumdrop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)"));
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(engine::paths::DefaultDataDir("plumdrop"), c.expected);
    }
}

}  // namespace
