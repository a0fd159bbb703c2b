#pragma once
// Session tokens and the digests under which the service keeps secrets: neither a
// token nor a device id is ever stored or logged as it was sent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fb::service {

using Digest = std::array<std::uint8_t, 32>;

struct DigestHash {
    std::size_t operator()(const Digest& d) const noexcept;
};

Digest Sha256(std::string_view text);

// 256 random bits from the system's secure generator, as 64 lower-case hex digits.
std::string NewSessionToken();
bool LooksLikeSessionToken(std::string_view text);

std::string ToHex(const std::uint8_t* bytes, std::size_t count);

}  // namespace fb::service
