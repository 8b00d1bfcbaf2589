/*
 * Parses JSON while watching for repeated keys, then reads typed fields out of the result. Each
 * field reader looks its key up through find and reports a missing key and a wrong type with
 * different texts. The `_or` readers replace only the missing case and leave the rest to the plain
 * reader.
 */
#include "util/json_read.h"

#include <set>
#include <vector>

#include <fmt/format.h>

namespace vorlek {

Result<json> parse_json_strict(std::string_view text) {
  // One set of keys per object still open, innermost last, so the same key at different depths is
  // fine: {"a":{"a":1}} passes and {"a":1,"a":2} fails.
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second &&
            duplicate.empty())
          duplicate = parsed.get<std::string>();
        break;
      default:
        break;
    }
    // Returning true keeps every value; a duplicate is only noted, so a syntax error later in the
    // text is reported in its place.
    return true;
  };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), watch);
  } catch (const json::exception& e) {
    return err(e.what());
  }
  if (!duplicate.empty()) return err(fmt::format("duplicate field `{}`", duplicate));
  return value;
}

std::optional<uint32_t> as_u32(const json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v <= 0xFFFFFFFFull) return static_cast<uint32_t>(v);
    return std::nullopt;
  }
  // Covers values held as signed, such as json(5) built from an int; the parser itself stores
  // non-negative integers as unsigned.
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    if (v >= 0 && v <= 0xFFFFFFFFll) return static_cast<uint32_t>(v);
  }
  return std::nullopt;
}

namespace {

std::string missing(const char* key) { return fmt::format("missing field `{}`", key); }
std::string wrong_type(const char* key, const char* expected) {
  return fmt::format("invalid type for `{}`: expected {}", key, expected);
}

// Anything but an object counts as lacking the key. The pointer leads into `obj` and must not
// outlive it.
const json* find(const json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> read_string_field(const json& obj, const char* key) {
  const json* v = find(obj, key);
  if (!v) return err(missing(key));
  if (!v->is_string()) return err(wrong_type(key, "a string"));
  return v->get<std::string>();
}

Result<bool> read_bool_field(const json& obj, const char* key) {
  const json* v = find(obj, key);
  if (!v) return err(missing(key));
  if (!v->is_boolean()) return err(wrong_type(key, "a boolean"));
  return v->get<bool>();
}

Result<uint32_t> read_u32_field(const json& obj, const char* key) {
  const json* v = find(obj, key);
  if (!v) return err(missing(key));
  auto n = as_u32(*v);
  if (!n) return err(wrong_type(key, "an integer from 0 to 4294967295"));
  return *n;
}

Result<double> read_number_field(const json& obj, const char* key) {
  const json* v = find(obj, key);
  if (!v) return err(missing(key));
  if (!v->is_number()) return err(wrong_type(key, "a number"));
  return v->get<double>();
}

Result<std::string> read_string_field_or(const json& obj, const char* key, const std::string& fallback) {
  // A key that is present with null is not missing: it goes on to the typed read and fails there.
  if (!find(obj, key)) return fallback;
  return read_string_field(obj, key);
}

Result<bool> read_bool_field_or(const json& obj, const char* key, bool fallback) {
  if (!find(obj, key)) return fallback;
  return read_bool_field(obj, key);
}

}  // namespace vorlek
