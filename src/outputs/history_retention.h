#pragma once
#include <cstdint>

#include "core/app.h"

namespace vorlek {
/// Removes history files older than the retention setting; answers how many were removed.
uint32_t run_retention(App& app);
}  // namespace vorlek
