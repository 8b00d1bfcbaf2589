#pragma once
// The system clipboard. Pictures are offered as already-encoded PNG bytes so a paste never
// re-encodes them.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// A PNG still being encoded on another thread.
using PendingPng = std::shared_future<Result<std::vector<uint8_t>>>;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  /// Offers `png` (a valid PNG of width × height pixels) as image/png.
  virtual Status set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) = 0;
  /// Takes the clipboard for a PNG that another thread is still encoding: a paste that asks at
  /// once waits only for what is left of the encoding (nothing is served if it fails). This
  /// default waits for the PNG and offers it.
  virtual Status claim_png(PendingPng png, uint32_t width, uint32_t height) {
    const auto& bytes = png.get();
    if (!bytes) return err(bytes.error());
    return set_png(*bytes, width, height);
  }
  virtual Status set_text(const std::string& text) = 0;
};

}  // namespace vorlek
