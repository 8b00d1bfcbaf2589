#pragma once
// What counts as a history file, its modification time, and which page-given paths may be touched.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace vorlek {
/// A name whose extension is "png" in any letter case.
bool is_history_file_name(const std::filesystem::path& path);
/// A name this program gives a saved capture: "vorlek-", the decimal milliseconds (a later number
/// when two saves share one), ".png".
bool is_saved_capture_name(const std::filesystem::path& path);
/// Last modification in milliseconds since the epoch; none when the system cannot tell.
std::optional<uint64_t> modified_millis(const std::filesystem::path& path);

/// The refusal for a page-given path that is not a history file of the folder.
inline constexpr const char* kOutsideHistoryFolder = "fayl saqlash papkasidan tashqarida";

/// How far a page-given path is resolved before it is checked.
enum class LinkCheck {
  /// The entry itself is acted on (removal): only its folder is resolved.
  Entry,
  /// The entry's content is read: a symbolic link must lead back into the folder too.
  Target,
};

/// Accepts `path` only when it names a ".png" entry directly inside `folder`: literally (the
/// folder's components lead the path and nothing climbs out through "..") and once resolved
/// (so no link or "." trick reaches another folder). Answers kOutsideHistoryFolder otherwise.
Status check_history_path(const std::filesystem::path& folder, const std::filesystem::path& path, LinkCheck how);
}  // namespace vorlek
