#pragma once
#include <filesystem>

#include "platform/services.h"

namespace vorlek::linux_platform {

/// Start at login through an XDG autostart entry running this executable.
class XdgAutostart : public AutostartService {
 public:
  /// `config_dir`: the XDG config folder (empty = the user's).
  explicit XdgAutostart(std::filesystem::path config_dir = {});
  Status enable() override;
  Status disable() override;
  std::filesystem::path entry_path() const;

 private:
  std::filesystem::path config_dir_;
};

}  // namespace vorlek::linux_platform
