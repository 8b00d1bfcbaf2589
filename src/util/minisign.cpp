/*
 * Reads a minisign public key and checks a signature file against it and a message. Both texts are
 * cut by lines_of and their base64 lines decoded to fixed layouts. Verification goes from file
 * shape to algorithm, key id, message signature and finally the trusted comment, which is returned
 * only when all of these hold.
 */
#include "util/minisign.h"

#include <cstring>

#include <sodium.h>

#include "util/base64.h"

namespace vorlek {

namespace {

// Blank lines in the middle are kept, because verify_minisign finds its parts by line position; a
// final newline adds no extra line. The views point into `text`.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  std::string_view encoded;
  for (auto line : lines_of(text)) {
    if (line.empty() || starts_with(line, kUntrusted)) continue;
    encoded = line;
    break;
  }
  auto bytes = base64_decode(encoded);
  // The 42 bytes are a 2-byte algorithm tag, an 8-byte key id and the 32-byte key, hence the
  // offsets 2 and 10 below.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return err("ochiq kalit noto'g'ri (minisign Ed25519 kaliti kutilgan)");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

Result<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                    const uint8_t* message, size_t size) {
  if (sodium_init() < 0) return err("imzo tekshiruvi ishga tushmadi");
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    return err("imzo fayli buzilgan");
  auto signature = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return err("imzo fayli buzilgan");

  const uint8_t* sig = signature->data();
  // The 74 bytes are tag, key id and a 64-byte signature starting at offset 10. The second tag
  // letter decides whether that signature covers a hash or the message itself.
  const bool prehashed = sig[0] == 'E' && sig[1] == 'D';
  if (!prehashed && !(sig[0] == 'E' && sig[1] == 'd')) return err("imzo algoritmi noma'lum");
  if (std::memcmp(sig + 2, key.key_id.data(), 8) != 0) return err("imzo boshqa kalit bilan qo'yilgan");

  int verdict;
  if (prehashed) {
    uint8_t digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, message, size, nullptr, 0);
    verdict = crypto_sign_verify_detached(sig + 10, digest, sizeof digest, key.key.data());
  } else {
    verdict = crypto_sign_verify_detached(sig + 10, message, size, key.key.data());
  }
  if (verdict != 0) return err("imzo mos kelmadi");

  // The global signature covers the signature and the trusted comment together.
  const std::string_view comment = lines[2].substr(kTrusted.size());
  // The signed bytes are the 64 signature bytes followed directly by the comment without its
  // `trusted comment: ` prefix, so this order and cut must stay exact.
  std::vector<uint8_t> covered(sig + 10, sig + 74);
  covered.insert(covered.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), key.key.data()) != 0)
    return err("imzoning ishonchli izohi buzilgan");
  return std::string(comment);
}

}  // namespace vorlek
