/*
 * Walks protobuf wire format by hand to collect string pairs, without a protobuf library. One
 * WireReader steps over the whole model, and a second one walks the payload of each metadata field
 * in the same memory; bytes are copied only into the key and value strings. Damage at either level
 * fails the whole call, so no partial map comes back.
 */
#include "platform/linux/ocr/onnx_metadata.h"

#include <cstdint>

namespace vorlek::linux_platform {

namespace {

constexpr uint64_t kMetadataField = 14;  // ModelProto.metadata_props
constexpr uint64_t kKeyField = 1;        // StringStringEntryProto.key
constexpr uint64_t kValueField = 2;      // StringStringEntryProto.value

/// A cursor over protobuf wire format that fails instead of reading past the end.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}
  bool done() const { return pos_ == end_; }

  // Each byte carries seven bits, lowest group first, and its high bit says that more follow: AC
  // 02 gives 44 + (2 << 7) = 300. A tenth byte that still asks for more is an error.
  bool varint(uint64_t& out) {
    out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ == end_) return false;
      const uint8_t byte = *pos_++;
      out |= uint64_t(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }

  /// Reads one field: its number, and for a length-delimited field its bytes.
  bool field(uint64_t& number, const uint8_t*& bytes, size_t& length) {
    uint64_t tag;
    if (!varint(tag)) return false;
    // The low three bits are the wire type: a tag of 114 is field 14 with type 2.
    number = tag >> 3;
    // Stays null for every type but 2, which is how callers tell that a field has no bytes.
    bytes = nullptr;
    length = 0;
    switch (tag & 7) {
      case 0: {
        uint64_t ignored;
        return varint(ignored);
      }
      case 1: return skip(8);
      case 5: return skip(4);
      case 2: {
        uint64_t n;
        // Compares with the bytes left before moving, so a huge length cannot carry the pointer
        // past the end.
        if (!varint(n) || n > uint64_t(end_ - pos_)) return false;
        bytes = pos_;
        length = static_cast<size_t>(n);
        pos_ += n;
        return true;
      }
      default: return false;  // groups are not used by ONNX
    }
  }

 private:
  bool skip(size_t n) {
    if (n > size_t(end_ - pos_)) return false;
    pos_ += n;
    return true;
  }
  const uint8_t* pos_;
  const uint8_t* end_;
};

}  // namespace

Result<std::map<std::string, std::string>> onnx_metadata(const char* data, size_t size) {
  std::map<std::string, std::string> entries;
  WireReader model(reinterpret_cast<const uint8_t*>(data), size);
  while (!model.done()) {
    uint64_t number;
    const uint8_t* bytes;
    size_t length;
    if (!model.field(number, bytes, length)) return err("not an ONNX model (damaged protobuf)");
    if (number != kMetadataField || !bytes) continue;
    WireReader entry(bytes, length);
    std::string key, value;
    while (!entry.done()) {
      uint64_t n;
      const uint8_t* b;
      size_t len;
      if (!entry.field(n, b, len)) return err("not an ONNX model (damaged metadata)");
      if (n == kKeyField && b) key.assign(reinterpret_cast<const char*>(b), len);
      if (n == kValueField && b) value.assign(reinterpret_cast<const char*>(b), len);
    }
    // A repeated key keeps its last value.
    entries[key] = std::move(value);
  }
  return entries;
}

}  // namespace vorlek::linux_platform
