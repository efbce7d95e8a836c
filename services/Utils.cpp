/*
 * Gathers the services' helpers for save files, packaged assets, child nodes, Base64, JSON bodies
 * and web requests. The save-file calls share one name rule, IsValidFileName, and resolve accepted
 * names inside the data folder. Their failures come back as an empty optional or false and not as
 * an exception from the filesystem checks. The two asset readers are coroutines that read first
 * and deliver through the callback after the next frame.
 */
#include "services/Utils.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/web/Codec.h"
#include "services/Logger.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

constexpr std::string_view kTag = "[Orvex]";

// Checks the name and gives its full path, or logs why it was refused.
std::optional<std::string> PathFor(std::string_view fileName, const char* what) {
    // The log line carries the operation and leaves out the refused name, which may hold control
    // characters.
    if (!Utils::IsValidFileName(fileName)) {
        Logger::Error(std::string(what) + ": refused file name (it must be one plain name inside the save folder)",
                      kTag);
        return std::nullopt;
    }
    return engine::paths::InDataDir(fileName);
}

}  // namespace

bool Utils::IsValidFileName(std::string_view fileName) {
    // Two dots in a row are refused anywhere, so "a..b" fails as well, while ".hidden" passes.
    if (fileName.empty() || fileName.size() > 255 || fileName == "." || fileName.find("..") != std::string_view::npos)
        return false;
    // As unsigned values, bytes from 0x80 up do not compare below 0x20, so UTF-8 names are
    // accepted.
    for (unsigned char c : fileName)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

bool Utils::IsSaveFileExist(std::string_view fileName) {
    if (!IsValidFileName(fileName)) return false;
    std::error_code ec;
    // The error_code overload turns a filesystem error into false where the other one would throw.
    // A directory of that name also gives false.
    return fs::is_regular_file(engine::paths::InDataDir(fileName), ec);
}

std::optional<std::string> Utils::LoadFile(std::string_view fileName) {
    auto path = PathFor(fileName, "LoadFile");
    if (!path) return std::nullopt;
    std::error_code ec;
    // A missing file is an ordinary result and logs nothing; only a file that exists but cannot be
    // read is logged below.
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    auto bytes = engine::paths::ReadFile(*path);
    if (!bytes) Logger::Error("LoadFile: cannot read " + *path, kTag);
    return bytes;
}

bool Utils::SaveFile(std::string_view fileName, std::string_view bytes) {
    auto path = PathFor(fileName, "SaveFile");
    if (!path) return false;
    if (engine::paths::WriteFileAtomic(*path, bytes)) return true;
    Logger::Error("SaveFile: cannot write " + *path, kTag);
    return false;
}

bool Utils::DeleteSaveFile(std::string_view fileName) {
    auto path = PathFor(fileName, "DeleteSaveFile");
    if (!path) return false;
    std::error_code ec;
    // Removing a file that does not exist sets no error, so deleting twice still returns true.
    fs::remove(*path, ec);
    if (ec) {
        Logger::Error("DeleteSaveFile: cannot delete " + *path + ": " + ec.message(), kTag);
        return false;
    }
    return true;
}

// The parameters are taken by value because the coroutine resumes after the caller's statement has
// ended, when references to temporaries would dangle. A missing file still reaches the callback,
// as an empty optional.
engine::Routine Utils::GetStreamingAssetText(std::string dataPath, TextCallback callback) {
    std::optional<std::string> text = engine::paths::ReadAssetText(dataPath);
    if (!text) Logger::Warning("packaged file \"" + dataPath + "\" is missing", kTag);
    // Waiting here keeps the callback from running inside the call that started the routine.
    co_await engine::NextFrame{};
    if (callback) callback(std::move(text));
}

engine::Routine Utils::GetStreamingAssetBundle(std::string dataPath, TextCallback callback) {
    std::optional<std::string> bytes;
    // A package that is not found and one that cannot be read end the same way: one warning and an
    // empty optional.
    if (auto path = engine::paths::FindAsset(dataPath)) bytes = engine::paths::ReadFile(*path);
    if (!bytes) Logger::Warning("resource package \"" + dataPath + "\" is missing", kTag);
    co_await engine::NextFrame{};
    if (callback) callback(std::move(bytes));
}

void Utils::RemoveAllChildren(engine::Node* paramParent, bool /*paramInstant*/) {
    if (!paramParent) return;
    // Destroying detaches, so walk a copy.
    const std::vector<engine::Node*> children = paramParent->Children();
    // Without a current world nothing is destroyed and the children stay attached.
    engine::World* world = engine::World::Current();
    if (!world) return;
    for (engine::Node* child : children) world->Destroy(child);
}

// Bad text and the encoding of an empty string both return an empty string; only the log line
// tells them apart.
std::string Utils::DecodeBase64(std::string_view base64) {
    auto decoded = engine::Base64Decode(base64);
    if (decoded) return *decoded;
    Logger::Error("DecodeBase64: the text is not Base64", kTag);
    return {};
}

std::string Utils::GetBodyRawFromSerializeClass(const nlohmann::json& record) {
    // Bad UTF-8 in a field is replaced rather than thrown, so a body can always be built.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

engine::WebRequestPtr Utils::GetRequest(std::string URL, std::string_view method, std::string_view token,
                                        std::string bodyRaw, int timeout) {
    auto req = engine::WebRequest::Create(std::move(URL), method);
    // The token is a credential: it goes into the header and nowhere else, never into the log.
    if (!token.empty()) req->SetHeader("Authorization", "Bearer " + std::string(token));
    req->SetHeader("Accept", "application/json");
    // A POST gets a body and its content type even when the text is empty; other methods get one
    // only when there is text to send.
    if (!bodyRaw.empty() || req->Method() == engine::WebRequest::kPost) req->SetBody(std::move(bodyRaw), "application/json");
    req->SetTimeout(timeout);
    return req;
}

}  // namespace Orvex
