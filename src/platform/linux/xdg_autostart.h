#pragma once
#include <filesystem>

#include "platform/services.h"

namespace vorlek::linux_platform {

/// Start at login through an XDG autostart entry running this executable.
class XdgAutostart : public AutostartService {
 public:
  XdgAutostart();
  Status enable() override;
  Status disable() override;
  std::filesystem::path entry_path() const;
};

}  // namespace vorlek::linux_platform
