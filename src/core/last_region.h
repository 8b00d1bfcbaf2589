#pragma once
// The remembered last region: record, file "last_region.json" and its two commands.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "util/result.h"

namespace vorlek {

struct LastRegion {
  std::string label;
  uint32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t phys_width = 0, phys_height = 0;
  bool operator==(const LastRegion&) const = default;
};

/// Strict reading: the seven keys exactly once each, `label` a string, the rest integers
/// 0..4294967295; other keys ignored. The error names the field.
Result<LastRegion> last_region_from_json(const nlohmann::json& obj);
nlohmann::ordered_json last_region_to_json(const LastRegion& r);
/// The file layout: nine lines, two-space indent, no newline at the end.
std::string last_region_file_text(const LastRegion& r);

std::filesystem::path last_region_path(const App& app);
std::optional<LastRegion> get_last_region(const App& app);
Status set_last_region(const App& app, const LastRegion& region);

}  // namespace vorlek
