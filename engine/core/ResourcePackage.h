// A resource package: several named assets (font files, small JSON records) in one packaged file,
// checked as a whole when opened, so a damaged package is refused instead of half used.
//
// File form: "PDRPACK1", a little-endian uint32 index length, the index (JSON: entry names, offsets
// and sizes into the data, and an FNV-1a checksum of the data), then the data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ResourcePackage {
public:
    // A package from the packaged files ("FontPackages/JP.pack"); nothing, and `error` says why,
    // when it is missing or damaged.
    static std::unique_ptr<ResourcePackage> Open(std::string_view assetPath, std::string& error);
    static std::unique_ptr<ResourcePackage> FromBytes(std::string bytes, std::string& error);
    // The bytes of a package holding `entries` (name, bytes) in that order.
    static std::string Build(const std::vector<std::pair<std::string, std::string>>& entries);

    // An entry's bytes, valid while the package lives; nothing for an unknown name.
    std::optional<std::string_view> Entry(std::string_view name) const;
    std::vector<std::string> Names() const;
    size_t ByteSize() const { return bytes_.size(); }

private:
    ResourcePackage() = default;
    struct Item {
        std::string name;
        size_t offset = 0, size = 0;
    };
    std::string bytes_;
    size_t dataStart_ = 0;
    std::vector<Item> items_;
};

}  // namespace engine
