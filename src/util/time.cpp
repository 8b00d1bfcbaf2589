/*
 * Reads the system clock as whole seconds plus leftover nanoseconds; 1.2345 s gives 1 * 1000 + 234
 * = 1234, rounded down.
 */
#include "util/time.h"

#include <chrono>

namespace vorlek {
uint64_t now_millis() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  const auto secs = duration_cast<seconds>(since);
  const auto nanos = duration_cast<nanoseconds>(since - secs);
  return static_cast<uint64_t>(secs.count()) * 1000 + static_cast<uint64_t>(nanos.count()) / 1000000;
}
}  // namespace vorlek
