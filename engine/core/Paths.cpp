#include "engine/core/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <fcntl.h>
#include <pwd.h>
#include <vector>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine::paths {

namespace {
std::string& DataDirRef() {
    static std::string dir;
    return dir;
}
std::vector<std::string>& Roots() {
    static std::vector<std::string> roots;
    return roots;
}
}  // namespace

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // No HOME (a service, `env -i`): the password database knows, not the current folder.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    log::Warning("[Paths]", "no HOME and no home folder in the password database; using the current folder");
    return ".";
}

std::string DefaultDataDir(std::string_view app) {
    // A relative XDG_DATA_HOME is invalid and must be ignored (XDG base-directory rules).
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / app).string();
    return (fs::path(HomeDir()) / ".local" / "share" / app).string();
}

void SetDataDir(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) log::Error("[Paths]", "cannot create data folder " + dir + ": " + ec.message());
    DataDirRef() = dir;
}

const std::string& DataDir() {
    if (DataDirRef().empty()) SetDataDir(fs::temp_directory_path() / "engine-data");
    return DataDirRef();
}

std::string InDataDir(std::string_view fileName) { return (fs::path(DataDir()) / fileName).string(); }

void SetAssetRoots(std::vector<std::string> roots) { Roots() = std::move(roots); }
const std::vector<std::string>& AssetRoots() { return Roots(); }

std::optional<std::string> FindAsset(std::string_view relativePath) {
    fs::path rel(relativePath);
    if (rel.empty() || rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    for (const auto& root : Roots()) {
        fs::path p = fs::path(root) / rel;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

std::optional<std::string> ReadAssetText(std::string_view relativePath) {
    auto p = FindAsset(relativePath);
    if (!p) return std::nullopt;
    return ReadFile(*p);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        off += size_t(n);
    }
    bool ok = ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine::paths
