/*
 * Encodes and decodes Base64, computes MD5 digests through libcrypto and percent-encodes text. The
 * three parts share no state. An Md5 object takes any number of Update calls and gives the digest
 * of all their bytes at Finish.
 */
#include "engine/web/Codec.h"

#include <openssl/evp.h>

#include "engine/core/Log.h"

namespace engine {

std::string Base64Encode(std::string_view bytes) {
    // Every started group of three bytes takes four characters: 3 bytes give 4, and 4 bytes give
    // 8. EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}

namespace {
bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

// Spaces, tabs and line breaks are dropped before the length check, so wrapped text decodes.
// Malformed input gives nullopt, while empty or blank input gives an empty string.
std::optional<std::string> Base64Decode(std::string_view text) {
    // EVP_DecodeBlock is lenient about padding and trailing bytes, so the shape is checked here first.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        clean += c;
    }
    if (clean.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        char c = clean[i];
        if (c == '=') {
            // Padding only in the last two places of the last group.
            if (i + 2 < clean.size()) return std::nullopt;
            ++pad;
        } else if (!IsAlphabet(c) || pad > 0) {
            return std::nullopt;
        }
    }
    if (pad > 2) return std::nullopt;
    if (clean.empty()) return std::string();
    std::string out(clean.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (n < 0 || size_t(n) < pad) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here: "TWE="
    // returns 3 with one pad, leaving the two bytes "Ma".
    out.resize(size_t(n) - pad);
    return out;
}

struct Md5::Impl {
    EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : impl_(std::make_unique<Impl>()) {
    impl_->ctx = EVP_MD_CTX_new();
    if (impl_->ctx && EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr) == 1) return;
    // A libcrypto without MD5 (FIPS builds): digests come out as zeros rather than stopping the game.
    log::Error("[Md5]", "MD5 is not available from libcrypto");
    EVP_MD_CTX_free(impl_->ctx);
    // A null context marks the failed state that Update and Finish test for; the destructor may
    // still free it, as freeing null does nothing.
    impl_->ctx = nullptr;
}

Md5::~Md5() { EVP_MD_CTX_free(impl_->ctx); }

void Md5::Update(std::string_view bytes) {
    if (impl_->ctx) EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size());
}

Md5::Digest Md5::Finish() {
    Digest d{};
    if (!impl_->ctx) return d;
    unsigned int len = 0;
    EVP_DigestFinal_ex(impl_->ctx, d.data(), &len);
    // Starts a new digest, so the same object can hash another message after Finish.
    EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr);
    return d;
}

Md5::Digest Md5::Of(std::string_view bytes) {
    Md5 m;
    m.Update(bytes);
    return m.Finish();
}

std::string Md5::Hex(const Digest& digest) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (uint8_t b : digest) {
        // High four bits first, so 0x3f becomes "3f".
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Without the unsigned cast, bytes above 127 could be negative and index outside kHex.
        // Encoding goes byte by byte: a space becomes %20, and the UTF-8 pair C3 A9 becomes
        // %C3%A9.
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
