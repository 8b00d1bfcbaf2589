/*
 * Converts the remembered region to and from JSON and keeps it in one file in the config folder.
 * Reading goes from file text through a strict parse to field checks, and a failure at any step
 * gives no region, so callers can't tell a missing file from a damaged one. Saving does report its
 * error.
 */
#include "core/last_region.h"

#include <fmt/format.h>

#include "core/settings.h"
#include "util/files.h"
#include "util/json_read.h"

namespace vorlek {

Result<LastRegion> last_region_from_json(const nlohmann::json& obj) {
  if (!obj.is_object()) return err("invalid type: expected a region object");
  LastRegion r;
  auto label = read_string_field(obj, "label");
  if (!label) return err(label.error());
  r.label = *label;
  struct Field {
    const char* key;
    uint32_t LastRegion::*member;
  };
  // One row per number, so a new numeric field needs a row here and a line in last_region_to_json.
  static constexpr Field fields[] = {{"x", &LastRegion::x},
                                     {"y", &LastRegion::y},
                                     {"width", &LastRegion::width},
                                     {"height", &LastRegion::height},
                                     {"phys_width", &LastRegion::phys_width},
                                     {"phys_height", &LastRegion::phys_height}};
  for (const auto& f : fields) {
    auto v = read_u32_field(obj, f.key);
    if (!v) return err(v.error());
    r.*f.member = *v;
  }
  return r;
}

// ordered_json writes keys in the order they are first assigned, so this order is also the file's
// layout.
nlohmann::ordered_json last_region_to_json(const LastRegion& r) {
  nlohmann::ordered_json j;
  j["label"] = r.label;
  j["x"] = r.x;
  j["y"] = r.y;
  j["width"] = r.width;
  j["height"] = r.height;
  j["phys_width"] = r.phys_width;
  j["phys_height"] = r.phys_height;
  return j;
}

std::string last_region_file_text(const LastRegion& r) {
  // Invalid UTF-8 in label becomes U+FFFD; the default handler would make dump throw instead.
  return last_region_to_json(r).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::filesystem::path last_region_path(const App& app) { return config_dir(app) / "last_region.json"; }

std::optional<LastRegion> get_last_region(const App& app) {
  auto text = read_text_file(last_region_path(app));
  if (!text) return std::nullopt;
  auto parsed = parse_json_strict(*text);
  if (!parsed) return std::nullopt;
  auto region = last_region_from_json(*parsed);
  if (!region) return std::nullopt;
  return *region;
}

Status set_last_region(const App& app, const LastRegion& region) {
  auto st = write_file_atomic(last_region_path(app), last_region_file_text(region));
  if (!st) return err(fmt::format("last_region saqlash: {}", st.error()));
  return {};
}

}  // namespace vorlek
