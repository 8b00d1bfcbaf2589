#pragma once
// Re-taking the remembered region on its monitor without a new selection.
#include <string>

#include "core/app.h"
#include "core/last_region.h"
#include "util/result.h"

namespace vorlek {

/// "overlay-N" → N; any other form → 0.
size_t monitor_index_from_label(const std::string& label);
Status do_capture_last_region(App& app);
Status do_capture_last_region_core(App& app, const LastRegion& region);

}  // namespace vorlek
