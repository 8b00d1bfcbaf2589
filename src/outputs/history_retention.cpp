#include "outputs/history_retention.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/settings.h"
#include "outputs/history_files.h"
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

  std::error_code ec;
  fs::directory_iterator it(fs::path(settings.save_dir), ec);
  if (ec) return 0;
  uint32_t removed = 0;
  // increment(ec): an entry that cannot be read ends the run instead of throwing.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& entry = *it;
    if (!is_history_file_name(entry.path())) continue;
    const auto mtime = modified_millis(entry.path());
    if (!mtime || *mtime >= cutoff) continue;
    std::error_code rm;
    if (fs::remove(entry.path(), rm) && !rm) ++removed;
  }
  if (removed > 0) app.emit("vorlek://history-changed");
  return removed;
}

}  // namespace vorlek
