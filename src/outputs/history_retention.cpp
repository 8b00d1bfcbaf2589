#include "outputs/history_retention.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/settings.h"
#include "outputs/history_files.h"
#include "util/folder_walk.h"
#include "util/time.h"

namespace vorlek {

namespace fs = std::filesystem;

namespace {
std::optional<uint64_t> retention_window_ms(const std::string& retention) {
  constexpr uint64_t day = 86'400'000ull;
  if (retention == "7") return 7 * day;
  if (retention == "30") return 30 * day;
  if (retention == "90") return 90 * day;
  return std::nullopt;
}
}  // namespace

uint32_t run_retention(App& app) {
  const Settings settings = load_settings(app, TokenLookup::Skip);
  const auto window = retention_window_ms(settings.retention);
  if (!window) return 0;
  const uint64_t now = now_millis();
  const uint64_t cutoff = now > *window ? now - *window : 0;

  uint32_t removed = 0;
  // Only files this program named: the folder may be one the user keeps other pictures in
  // (~/Pictures), and those are never the retention's to remove.
  const bool listed = for_each_folder_entry(fs::path(settings.save_dir), [&](const fs::path& path) {
    if (!is_saved_capture_name(path)) return;
    const auto mtime = modified_millis(path);
    if (!mtime || *mtime >= cutoff) return;
    if (::unlink(path.c_str()) == 0) ++removed;
  });
  if (!listed) return 0;
  if (removed > 0) app.emit("vorlek://history-changed");
  return removed;
}

}  // namespace vorlek
