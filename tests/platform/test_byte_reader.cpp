// The bounds-checked reader: moving the cursor to the end is allowed, one byte past it fails, and
// counts that would wrap around the address space fail without moving it.
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ByteReader.h"

using vellorin::ByteReader;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(ByteReaderSkip, ReachesTheEndButNotPastIt) {
    const std::vector<std::uint8_t> data(8, 0);
    ByteReader r(data);
    ASSERT_TRUE(r.skip(3));
    EXPECT_TRUE(r.skip(5));
    EXPECT_EQ(r.pos(), 8u);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.skip(1));
    EXPECT_EQ(r.pos(), 8u);
    EXPECT_FALSE(r.ok());
}

TEST(ByteReaderSkip, CountsThatWouldWrapFailAndKeepThePosition) {
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8};
    // From offset 4, these counts wrap to offsets 0..3 in 64 bits: all inside the buffer.
    for (std::uint64_t n : {kMax, kMax - 1, kMax - 3}) {
        ByteReader r(data);
        ASSERT_TRUE(r.seek(4));
        EXPECT_FALSE(r.skip(n)) << n;
        EXPECT_EQ(r.pos(), 4u) << n;
        EXPECT_FALSE(r.ok()) << n;
    }
}

TEST(ByteReaderSkip, ZeroAtTheEndIsAllowed) {
    const std::vector<std::uint8_t> data(2, 0);
    ByteReader r(data);
    ASSERT_TRUE(r.seek(2));
    EXPECT_TRUE(r.skip(0));
    EXPECT_TRUE(r.ok());
}

} // namespace
