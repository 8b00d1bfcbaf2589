#pragma once
// What counts as a history file, and its modification time.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vorlek {
/// A name whose extension is "png" in any letter case.
bool is_history_file_name(const std::filesystem::path& path);
/// Last modification in milliseconds since the epoch; none when the system cannot tell.
std::optional<uint64_t> modified_millis(const std::filesystem::path& path);
}  // namespace vorlek
