// The services' small file and web utilities.
//
// Record files live by name directly in the data folder. A name is one plain file name: path
// separators, ".." and control characters are refused, so no caller can reach outside the folder.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"

namespace engine {
class Node;
}

namespace Orvex {

class Utils {
public:
    static bool IsValidFileName(std::string_view fileName);

    static bool IsSaveFileExist(std::string_view fileName);
    // The file's bytes; nothing when it is missing, unreadable or the name is refused (logged).
    static std::optional<std::string> LoadFile(std::string_view fileName);
    // Written through a temporary file and a rename, so a crash never leaves half a record.
    static bool SaveFile(std::string_view fileName, std::string_view bytes);
    // True when the file is gone afterwards (also when it never existed).
    static bool DeleteSaveFile(std::string_view fileName);

    // Records as JSON text. A file that does not hold a `T` gives nothing and, when asked, says why.
    template <class T>
    static bool SaveRecord(std::string_view fileName, const T& record) {
        return SaveFile(fileName, GetBodyRawFromSerializeClass(record));
    }
    template <class T>
    static std::optional<T> LoadRecord(std::string_view fileName, std::string* error = nullptr) {
        auto bytes = LoadFile(fileName);
        if (!bytes) {
            if (error) *error = "cannot read " + std::string(fileName);
            return std::nullopt;
        }
        try {
            return nlohmann::json::parse(*bytes).get<T>();
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return std::nullopt;
        }
    }

    // Packaged streaming files, as resumable routines: the callback gets the file's text (nothing when
    // it is missing, logged) and the routine ends on the next frame. The files are small and read at
    // once, so a seeded headless run takes the same frames every time.
    using TextCallback = std::function<void(std::optional<std::string>)>;
    static engine::Routine GetStreamingAssetText(std::string dataPath, TextCallback callback);
    // The same file decoded as a record through `T::FromJson(text, source)`; nothing when missing or
    // not a `T`.
    template <class T>
    static engine::Routine GetStreamingAssetData(std::string dataPath, std::function<void(std::optional<T>)> callback) {
        std::optional<std::string> text;
        co_await GetStreamingAssetText(dataPath, [&text](std::optional<std::string> t) { text = std::move(t); });
        std::optional<T> record;
        if (text) record = T::FromJson(*text, dataPath);
        if (callback) callback(std::move(record));
    }
    // A resource package (a font file, say) as its bytes.
    static engine::Routine GetStreamingAssetBundle(std::string dataPath, TextCallback callback);

    // Destroys every child of `paramParent`. Destroyed objects read as gone at once either way;
    // `paramInstant` is kept for callers that ask for it.
    static void RemoveAllChildren(engine::Node* paramParent, bool paramInstant = false);

    // The decoded text; empty (and logged) when `base64` is not Base64.
    static std::string DecodeBase64(std::string_view base64);

    // A record as the UTF-8 JSON bytes of a request body.
    static std::string GetBodyRawFromSerializeClass(const nlohmann::json& record);
    template <class T>
    static std::string GetBodyRawFromSerializeClass(const T& record) {
        return GetBodyRawFromSerializeClass(nlohmann::json(record));
    }

    // A request ready to Send(): `method` "GET" or "POST", the token as a bearer authorisation when not
    // empty, `bodyRaw` as a JSON body when not empty, `timeout` in seconds (0: none).
    static engine::WebRequestPtr GetRequest(std::string URL, std::string_view method, std::string_view token,
                                            std::string bodyRaw, int timeout);
};

}  // namespace Orvex
