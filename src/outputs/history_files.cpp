#include "outputs/history_files.h"

#include <sys/stat.h>

#include <strings.h>

namespace vorlek {

bool is_history_file_name(const std::filesystem::path& path) {
  const auto ext = path.extension().native();  // ".png", ".PNG", ...
  return ext.size() == 4 && ::strcasecmp(ext.c_str(), ".png") == 0;
}

std::optional<uint64_t> modified_millis(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

}  // namespace vorlek
