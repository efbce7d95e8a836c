/*
 * Locates the data folder and packaged assets, and reads and writes whole files. The data folder
 * and the asset roots are process-wide values without a lock, so set them before other threads use
 * them. Asset reads go through FindAsset, which turns a relative name into a full path under one
 * of the roots, and then through ReadFile. Failures come back as an empty optional or false, while
 * folder problems are logged.
 */
#include "engine/core/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    // sysconf returns -1 when the system names no limit, hence the fallback size.
    std::vector<char> buf(size > 0 ? size_t(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with found still null, so both are checked. pw_dir
    // points into buf; the returned string is a copy.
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
    // Stored even if creation failed, so later writes into it fail and report that themselves.
    DataDirRef() = dir;
}

const std::string& DataDir() {
    // If no folder was set, the first call settles on one under the system's temporary folder.
    if (DataDirRef().empty()) SetDataDir(fs::temp_directory_path() / "engine-data");
    return DataDirRef();
}

std::string InDataDir(std::string_view fileName) { return (fs::path(DataDir()) / fileName).string(); }

void SetAssetRoots(std::vector<std::string> roots) { Roots() = std::move(roots); }
const std::vector<std::string>& AssetRoots() { return Roots(); }

std::optional<std::string> FindAsset(std::string_view relativePath) {
    fs::path rel(relativePath);
    // Joining an absolute path to a root would replace the root altogether.
    if (rel.empty() || rel.is_absolute()) return std::nullopt;
    // Whole path parts are compared: "a/../b" is refused, but a file named "a..b" is allowed.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    for (const auto& root : Roots()) {
        fs::path p = fs::path(root) / rel;
        std::error_code ec;
        // With the error code, a root that cannot be read counts as a miss instead of throwing.
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& path) {
    // One buffer of the file's size, filled by read(2): fonts are megabytes, and a stream copy doubles
    // the work. Files that do not know their size (pipes, /proc) are read on until the end.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    size_t size = st.st_size > 0 ? size_t(st.st_size) : 0;
    // With no known size the buffer starts at 4096 bytes and doubles when full: 8192, 16384 and so
    // on.
    bytes.resize(size > 0 ? size : 4096);
    size_t off = 0;
    for (;;) {
        if (off == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(fd, bytes.data() + off, bytes.size() - off);
        // A signal interrupted the read before any data arrived; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        off += size_t(n);
        // A regular file read to its known size is done; this saves the extra read of the end.
        if (size > 0 && off == size && S_ISREG(st.st_mode)) break;
    }
    ::close(fd);
    // Cuts the unused tail, for instance when the file shrank after fstat.
    bytes.resize(off);
    return bytes;
}

std::optional<std::string> ReadAssetText(std::string_view relativePath) {
    auto p = FindAsset(relativePath);
    // A missing asset and an unreadable one look the same to the caller.
    if (!p) return std::nullopt;
    return ReadFile(*p);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    // The temporary file sits beside the target, since rename cannot cross file systems.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t off = 0;
    while (off < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from off.
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        off += size_t(n);
    }
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // incomplete contents.
    bool ok = ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even when fsync failed.
    ok = (::close(fd) == 0) && ok;
    // Until the rename succeeds, the old file at path stays untouched.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine::paths
