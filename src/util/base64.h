#pragma once
// Standard base64 (RFC 4648 §4, with padding). Decoding is strict: canonical padding, no stray
// characters, no non-zero trailing bits. Error texts are part of the command answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlek {

std::string base64_encode(const uint8_t* data, size_t size);
inline std::string base64_encode(const std::vector<uint8_t>& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}
/// Appends the encoding to `out` (lets callers build "data:...;base64," + text in one buffer).
void base64_encode_append(const uint8_t* data, size_t size, std::string& out);

Result<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vorlek
