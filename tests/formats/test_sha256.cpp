// SHA-256 against the FIPS 180-4 test vectors, including the padding boundaries.
#include <string>

#include <gtest/gtest.h>

#include "formats/Sha256.h"

using vellorin::Sha256Hex;

namespace {

std::string Hex(const std::string& s) {
    return Sha256Hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

} // namespace

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 112 bytes, two full blocks of message before the padding.
    EXPECT_EQ(
        Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
            "mnopqrstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    EXPECT_EQ(Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_NE(Hex(std::string(63, 'x')), Hex(std::string(64, 'x')));
}
