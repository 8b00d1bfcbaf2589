#pragma once
#include <cstdint>

namespace vorlek {
/// Milliseconds since the Unix epoch; 0 when the clock is before it.
uint64_t now_millis();
}  // namespace vorlek
