#pragma once
// Strict JSON reading: a key given twice fails, and typed field reads give texts that name the
// field, so every reader of records and arguments reports the same way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace vorlek {

using json = nlohmann::json;

/// Parses UTF-8 JSON text; a key repeated inside one object is an error.
Result<json> parse_json_strict(std::string_view text);

/// Reads one field of a JSON object with a fixed type. `missing` texts say "missing field `k`",
/// type errors "invalid type for `k`: expected …".
Result<std::string> read_string_field(const json& obj, const char* key);
Result<bool> read_bool_field(const json& obj, const char* key);
Result<uint32_t> read_u32_field(const json& obj, const char* key);
Result<double> read_number_field(const json& obj, const char* key);

/// Same, but a missing key gives `fallback`.
Result<std::string> read_string_field_or(const json& obj, const char* key, const std::string& fallback);
Result<bool> read_bool_field_or(const json& obj, const char* key, bool fallback);

/// A JSON integer from 0 to 4294967295 (a fraction, a negative or a larger value is not).
std::optional<uint32_t> as_u32(const json& value);

}  // namespace vorlek
