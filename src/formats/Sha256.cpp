// SHA-256 fingerprints through nettle: we keep no cryptographic code of our own.
#include "formats/Sha256.h"

#include <nettle/sha2.h>

namespace vellorin {

std::string Sha256Hex(std::span<const std::uint8_t> data) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), data.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof digest);
    for (std::uint8_t b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

} // namespace vellorin
