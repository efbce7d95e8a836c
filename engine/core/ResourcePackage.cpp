/*
 * Packs named byte strings into one string and reads them back. Open loads the file and hands its
 * bytes to FromBytes, which checks header, index, checksum and entry bounds before returning a
 * package. Offsets count from the start of the data, so lookups add dataStart_ and return views
 * into bytes_ without copying.
 */
#include "engine/core/ResourcePackage.h"

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"

namespace engine {
namespace {

constexpr std::string_view kMagic = "PDRPACK1";

uint32_t Fnv1a(std::string_view data) {
    uint32_t h = 2166136261u;
    for (unsigned char c : data) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

std::unique_ptr<ResourcePackage> ResourcePackage::Open(std::string_view assetPath, std::string& error) {
    auto full = paths::FindAsset(assetPath);
    if (!full) {
        error = "no package at " + std::string(assetPath);
        return nullptr;
    }
    auto bytes = paths::ReadFile(*full);
    if (!bytes) {
        error = "cannot read " + std::string(assetPath);
        return nullptr;
    }
    return FromBytes(std::move(*bytes), error);
}

std::unique_ptr<ResourcePackage> ResourcePackage::FromBytes(std::string bytes, std::string& error) {
    const size_t head = kMagic.size() + 4;
    if (bytes.size() < head || std::string_view(bytes).substr(0, kMagic.size()) != kMagic) {
        error = "not a resource package";
        return nullptr;
    }
    uint32_t indexSize = 0;
    // Lowest byte first: 2C 01 00 00 gives 0x2C + 0x100 = 300. The unsigned cast stops bytes above
    // 0x7F from sign-extending over the higher bits.
    for (int i = 0; i < 4; ++i) indexSize |= uint32_t(static_cast<unsigned char>(bytes[kMagic.size() + i])) << (8 * i);
    // The size check above guarantees at least head bytes, so this subtraction cannot wrap. A
    // 20-byte input leaves room for an index of at most 8.
    if (indexSize > bytes.size() - head) {
        error = "index runs past the end";
        return nullptr;
    }
    // With exceptions off, bad JSON gives a discarded value, which the is_object test below
    // rejects.
    const auto index = nlohmann::json::parse(std::string_view(bytes).substr(head, indexSize), nullptr, false);
    if (!index.is_object() || !index.contains("entries") || !index["entries"].is_array() ||
        !index.contains("checksum") || !index["checksum"].is_number_unsigned()) {
        error = "damaged index";
        return nullptr;
    }
    std::unique_ptr<ResourcePackage> p(new ResourcePackage());
    p->dataStart_ = head + indexSize;
    const size_t dataSize = bytes.size() - p->dataStart_;
    // Covers the data only, not the index. Compared as 64 bits, so an oversized stored value
    // cannot match by truncation.
    if (Fnv1a(std::string_view(bytes).substr(p->dataStart_)) != index["checksum"].get<uint64_t>()) {
        error = "checksum mismatch (damaged data)";
        return nullptr;
    }
    for (const auto& e : index["entries"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("offset") ||
            !e["offset"].is_number_unsigned() || !e.contains("size") || !e["size"].is_number_unsigned()) {
            error = "damaged index entry";
            return nullptr;
        }
        Item it{e["name"].get<std::string>(), e["offset"].get<size_t>(), e["size"].get<size_t>()};
        // Written without offset + size, which could wrap. With 100 data bytes, offset 90 and size
        // 10 pass, while size 11 fails.
        if (it.offset > dataSize || it.size > dataSize - it.offset) {
            error = "entry " + it.name + " runs past the end";
            return nullptr;
        }
        p->items_.push_back(std::move(it));
    }
    // Moved last because the checks above still read from bytes.
    p->bytes_ = std::move(bytes);
    return p;
}

std::string ResourcePackage::Build(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string data;
    auto list = nlohmann::json::array();
    for (const auto& [name, body] : entries) {
        // The offset is taken before the body is appended: bodies of 3 and 5 bytes get offsets 0
        // and 3.
        list.push_back({{"name", name}, {"offset", data.size()}, {"size", body.size()}});
        data += body;
    }
    const std::string index = nlohmann::json{{"entries", list}, {"checksum", Fnv1a(data)}}.dump();
    std::string out(kMagic);
    const auto n = static_cast<uint32_t>(index.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out += index;
    out += data;
    return out;
}

std::optional<std::string_view> ResourcePackage::Entry(std::string_view name) const {
    // Names are not checked for duplicates, so the first match in index order wins.
    for (const Item& it : items_)
        if (it.name == name) return std::string_view(bytes_).substr(dataStart_ + it.offset, it.size);
    return std::nullopt;
}

std::vector<std::string> ResourcePackage::Names() const {
    std::vector<std::string> out;
    for (const Item& it : items_) out.push_back(it.name);
    return out;
}

}  // namespace engine
