#pragma once
// Argument readers for the records that commands take.
#include "core/command_table.h"
#include "core/last_region.h"
#include "core/settings.h"

namespace vorlek {

template <>
struct ArgReader<Settings> {
  static Result<Settings> read(const nlohmann::json& v) { return settings_from_json(v); }
};

template <>
struct ArgReader<LastRegion> {
  static Result<LastRegion> read(const nlohmann::json& v) { return last_region_from_json(v); }
};

}  // namespace vorlek
