#pragma once
// Verification of minisign signatures (Ed25519, the plain "Ed" and the pre-hashed "ED" forms).
// The public key is the key file's base64 line (or the whole file); the signature is the whole
// text of a .minisig file, whose trusted comment is covered by the global signature.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlek {

struct MinisignPublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

/// Ok only when `signature_file` is well formed, made by `key` over exactly `message`, and its
/// trusted comment is intact. Returns the trusted comment.
Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                    const uint8_t* message, size_t size);

}  // namespace vorlek
