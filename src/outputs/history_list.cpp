#include "outputs/history_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "core/settings.h"
#include "outputs/history_files.h"
#include "util/files.h"
#include "util/folder_walk.h"
#include "util/png_codec.h"
#include "util/unique_fd.h"

namespace vorlek {

namespace fs = std::filesystem;

namespace {
// Signature and IHDR only: the pixels are never decoded here.
std::pair<uint32_t, uint32_t> header_size(const fs::path& path) {
  // Without blocking: the entry was a regular file when listed, but may be a FIFO by now.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return {0, 0};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {0, 0};
  std::array<uint8_t, 24> head{};
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  auto dims = png_dimensions(head.data(), got);
  if (!dims) return {0, 0};
  return *dims;
}

std::optional<HistoryItem> read_item(const fs::path& path) {
  struct stat st {};
  // Gone since the folder was read, or not a plain file (a folder named "x.png"): not listed.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  HistoryItem item;
  item.path = path_to_text(path);
  item.name = path_to_text(path.filename());
  if (st.st_mtim.tv_sec >= 0)
    item.ts = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 1000000;
  item.size = static_cast<uint64_t>(st.st_size);
  std::tie(item.width, item.height) = header_size(path);
  return item;
}
}  // namespace

std::vector<HistoryItem> list_history_folder(const fs::path& folder) {
  std::vector<HistoryItem> items;
  // An entry that cannot be read is left out; the ones after it are still listed.
  (void)for_each_folder_entry(folder, [&](const fs::path& path) {
    if (!is_history_file_name(path)) return;
    if (auto item = read_item(path)) items.push_back(std::move(*item));
  });
  std::stable_sort(items.begin(), items.end(), [](const HistoryItem& a, const HistoryItem& b) { return a.ts > b.ts; });
  return items;
}

std::vector<HistoryItem> list_history(const App& app) {
  return list_history_folder(fs::path(load_settings(app, TokenLookup::Skip).save_dir));
}

nlohmann::ordered_json history_json(const std::vector<HistoryItem>& items) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& item : items) {
    nlohmann::ordered_json j;
    j["path"] = item.path;
    j["name"] = item.name;
    j["ts"] = item.ts;
    j["width"] = item.width;
    j["height"] = item.height;
    j["size"] = item.size;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace vorlek
