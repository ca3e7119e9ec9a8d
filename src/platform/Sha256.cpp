/*
 * Hashes the bytes in one OpenSSL call and writes the digest out as text, throwing if the call
 * fails.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace kavrel {

std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 gives "a7", and 32 digest bytes give 64 characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace kavrel
