/*
 * Decides by name and place which paths count as history files, and reads modification times. The
 * loose name test accepts a PNG extension in any case, while the strict one wants the exact
 * saved-capture pattern. check_history_path compares the path as written and then as resolved, and
 * gives the same refusal whichever test fails.
 */
#include "outputs/history_files.h"

#include <sys/stat.h>

#include <strings.h>

#include <string_view>
#include <vector>

namespace vorlek {

namespace fs = std::filesystem;

bool is_history_file_name(const fs::path& path) {
  const auto ext = path.extension().native();  // ".png", ".PNG", ...
  // A file called just ".png" does not pass: std::filesystem sees that name as having no
  // extension.
  return ext.size() == 4 && ::strcasecmp(ext.c_str(), ".png") == 0;
}

bool is_saved_capture_name(const fs::path& path) {
  const std::string name = path.filename().native();
  constexpr std::string_view prefix = "vorlek-", suffix = ".png";
  // The length test demands at least one digit and keeps the subtraction below from wrapping:
  // "vorlek-.png" has 11 characters, 7 + 4, and is refused.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  const std::string_view digits =
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 20) return false;  // a 64-bit count of milliseconds
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<uint64_t> modified_millis(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

namespace {
// Components without the empty one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const auto& part : path)
    if (!part.empty()) out.push_back(part);
  return out;
}

bool literally_inside(const fs::path& folder, const fs::path& path) {
  const auto dir = components(folder);
  const auto full = components(path);
  if (full.size() <= dir.size()) return false;
  for (size_t i = 0; i < dir.size(); ++i)
    if (dir[i] != full[i]) return false;
  for (const auto& part : full)
    if (part == "..") return false;
  return true;
}
}  // namespace

Status check_history_path(const fs::path& folder, const fs::path& path, LinkCheck how) {
  if (folder.empty() || !literally_inside(folder, path)) return err(kOutsideHistoryFolder);
  std::error_code ec;
  // weakly_canonical accepts a missing tail, so a path to a file already gone can pass here and
  // fails when the caller acts on it.
  const fs::path real_folder = fs::weakly_canonical(folder, ec);
  if (ec) return err(kOutsideHistoryFolder);
  fs::path real;
  if (how == LinkCheck::Target) {
    real = fs::weakly_canonical(path, ec);
  } else {
    const fs::path name = path.filename();
    real = fs::weakly_canonical(path.parent_path(), ec) / name;
  }
  // The parent must equal the folder, so "sub/a.png" inside it passes the literal test but is
  // refused here.
  if (ec || real.parent_path() != real_folder || !is_history_file_name(real)) return err(kOutsideHistoryFolder);
  return {};
}

}  // namespace vorlek
