// Base64 and MD5 through libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Accepts the standard alphabet with padding; spaces and line breaks are skipped. Anything else,
// a wrong length or misplaced padding gives nothing.
std::optional<std::string> Base64Decode(std::string_view text);

// Percent-encoding of a URL component (RFC 3986): every byte but letters, digits and "-._~" becomes
// "%XX", so the text cannot end or change the query it is put into.
std::string PercentEncode(std::string_view text);

// Incremental MD5 digest.
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(std::string_view bytes);
    // Returns the digest of everything given since construction or the last Finish, then starts over.
    Digest Finish();

    static Digest Of(std::string_view bytes);
    static std::string Hex(const Digest& digest);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
