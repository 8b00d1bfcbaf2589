#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlek {

/// Largest file the program reads whole: its biggest files are pictures, capped at this size too.
inline constexpr uint64_t kMaxReadBytes = 256ull << 20;

/// Reads a whole regular file (links followed) of at most `max_bytes`. Anything else is refused
/// without reading: a FIFO or device would block the caller or never end (/dev/zero). The file
/// is opened without blocking, so one swapped for a FIFO after the check cannot hang either.
Result<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, uint64_t max_bytes = kMaxReadBytes);
/// Reads a whole file that must be UTF-8 text.
Result<std::string> read_text_file(const std::filesystem::path& path);
/// Creates or truncates the file and writes all bytes.
Status write_file(const std::filesystem::path& path, std::string_view bytes);
/// Creates `path` only if it does not exist yet and writes all bytes through that same handle.
/// Fails with errno EEXIST's text when the name is taken (`exists` is set then).
Status write_new_file(const std::filesystem::path& path, std::string_view bytes, bool* exists = nullptr);
/// Writes a temporary file beside `path` and renames it into place, so a reader never sees
/// half a file.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);
/// Creates the folder with all missing parents (0777 before the umask); existing is success.
Status create_dirs(const std::filesystem::path& path);
/// The path as UTF-8 text with invalid sequences replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
/// strerror text for an errno value, e.g. "Permission denied".
std::string os_error(int errnum);

}  // namespace vorlek
