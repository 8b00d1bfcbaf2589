#pragma once
// Updating a per-user installation in place: the check and install behind the settings page.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/updater.h"
#include "util/result.h"

namespace vorlek::linux_platform {

/// The text for an installation the user cannot write (from the system's package).
extern const char* const kSystemInstallText;

/// Installs a verified .tar.gz over the installation whose binary is `exe` (<prefix>/bin/vorlek):
/// unpacked beside it, the version inside checked against `expected_version` (and newer than
/// `running_version`), then each file switched in with a rename; the previous binary stays as
/// bin/vorlek.previous for rollback.
Status install_update_package(const std::vector<uint8_t>& verified_package, const std::string& expected_version,
                              const std::string& running_version, const std::filesystem::path& exe);

class SelfUpdater {
 public:
  SelfUpdater(UpdaterConfig config, Downloader& downloader, std::string running_version, std::filesystem::path exe);
  /// The newer version on the server, remembered for install().
  Result<std::optional<UpdateOffer>> check();
  Status install();

 private:
  UpdaterConfig config_;
  Downloader& downloader_;
  std::string running_version_;
  std::filesystem::path exe_;
  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
};

/// The build's updater settings; a test build also takes them from the environment.
UpdaterConfig build_updater_config();

}  // namespace vorlek::linux_platform
