#pragma once
// The listing of saved captures: every ".png" file of the history folder, newest first.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app.h"

namespace vorlek {

struct HistoryItem {
  std::string path;
  std::string name;
  uint64_t ts = 0;  ///< modification time in ms since the epoch; 0 when unknown
  uint32_t width = 0, height = 0;  ///< from the PNG header; 0 when it cannot be read
  uint64_t size = 0;
};

/// Reads `folder` afresh; a folder that cannot be listed gives an empty list.
std::vector<HistoryItem> list_history_folder(const std::filesystem::path& folder);
/// The listing of the folder named by the settings' `save_dir` (not created here).
std::vector<HistoryItem> list_history(const App& app);
nlohmann::ordered_json history_json(const std::vector<HistoryItem>& items);

}  // namespace vorlek
