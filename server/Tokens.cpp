#include "server/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace fb::service {

std::size_t DigestHash::operator()(const Digest& d) const noexcept {
    // The digest is already uniformly spread; its first bytes make a good hash.
    std::size_t h = 0;
    std::memcpy(&h, d.data(), sizeof h);
    return h;
}

Digest Sha256(std::string_view text) {
    Digest out{};
    unsigned int length = 0;
    // Fetched once: an implicit fetch on every call takes a lock that all threads share.
    static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!kSha256 || EVP_Digest(text.data(), text.size(), out.data(), &length, kSha256, nullptr) != 1 ||
        length != out.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return out;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return hex;
}

std::string NewSessionToken() {
    std::array<std::uint8_t, 32> bits{};
    if (RAND_bytes(bits.data(), static_cast<int>(bits.size())) != 1) {
        throw std::runtime_error("the secure random generator failed");
    }
    return ToHex(bits.data(), bits.size());
}

bool LooksLikeSessionToken(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace fb::service
