/*
 * Checks the Base64, MD5 and percent-encoding helpers against fixed inputs and expected outputs,
 * including binary bytes, empty input and malformed text.
 */
#include "engine/web/Codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Base64, KnownVectorsBothWays) {
    // The binary case passes its length because a plain C string would end at the zero byte. Bytes
    // 00 FF 10 split into six-bit values 0, 15, 60 and 16, which are A, P, 8 and Q.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
        {"foo", "Zm9v"},    {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\x10", 3), "AP8Q"},
        {"https://api.example.test/", "aHR0cHM6Ly9hcGkuZXhhbXBsZS50ZXN0Lw=="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(engine::Base64Encode(plain), encoded);
        EXPECT_EQ(engine::Base64Decode(encoded), plain);
    }
}

TEST(Base64, LineBreaksAndSpacesAreSkipped) {
    EXPECT_EQ(engine::Base64Decode("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(engine::Base64Decode(" Zg== "), "f");
}

TEST(Base64, InvalidInputGivesNothing) {
    // Covers missing, misplaced and excess padding, data after padding, characters outside the
    // alphabet, including the URL-safe - and _, and a leftover character. Failure is nullopt,
    // distinct from the empty string that empty input decodes to.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zg==Zg==", "Zm=v", "-_-_", "====", "Zm9vY"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(engine::Base64Decode(bad), std::nullopt);
    }
}

TEST(Md5, KnownDigestsAndIncrementalUse) {
    EXPECT_EQ(engine::Md5::Hex(engine::Md5::Of("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::Md5::Hex(engine::Md5::Of("The quick brown fox jumps over the lazy dog")),
              "9e107d9d372bb6826bd81d3542a419d6");
    engine::Md5 m;
    m.Update("The quick brown fox ");
    m.Update("jumps over the lazy dog");
    EXPECT_EQ(engine::Md5::Hex(m.Finish()), "9e107d9d372bb6826bd81d3542a419d6");
    // Finish starts over.
    EXPECT_EQ(engine::Md5::Hex(m.Finish()), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace

namespace {

TEST(PercentEncode, OnlyUnreservedCharactersStay) {
    EXPECT_EQ(engine::PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(engine::PercentEncode("https://x.test/a?b=1&c=2#d"), "https%3A%2F%2Fx.test%2Fa%3Fb%3D1%26c%3D2%23d");
    // Escaping works byte by byte with two uppercase hex digits, and a space becomes %20, not a
    // plus sign.
    EXPECT_EQ(engine::PercentEncode(std::string("\x00 \xff", 3)), "%00%20%FF");
    EXPECT_EQ(engine::PercentEncode(""), "");
}

}  // namespace
