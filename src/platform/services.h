#pragma once
// Small platform services the logic needs besides windows and the screen.
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace vorlek {

/// Per-user folders as the platform names them; a folder it cannot name is absent.
struct AppPaths {
  std::optional<std::filesystem::path> config_dir;    // the application's own config folder
  std::optional<std::filesystem::path> cache_dir;     // the application's own cache folder
  std::optional<std::filesystem::path> pictures_dir;  // the user's picture folder
  std::optional<std::filesystem::path> home_dir;
  std::optional<std::filesystem::path> resource_dir;
};

/// The system credential store, holding the one upload token of this application.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<std::optional<std::string>> lookup() = 0;
  virtual Status store(const std::string& secret) = 0;
  virtual Status clear() = 0;
};

/// Start at login.
class AutostartService {
 public:
  virtual ~AutostartService() = default;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

}  // namespace vorlek
