#pragma once
// One non-interactive screenshot of the whole desktop through the desktop portal
// (org.freedesktop.portal.Screenshot) on the session bus.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace vorlek::wayland {

inline constexpr const char* kPortalBusName = "org.freedesktop.portal.Desktop";

/// The PNG bytes of the picture the portal wrote. Waits at most `limit` for the portal's answer;
/// blocks the calling thread (never the main loop: the answer is read on a private context).
/// The file the portal wrote is read at once; one in the temporary folder is removed after.
Result<std::vector<uint8_t>> take_portal_screenshot(std::chrono::milliseconds limit,
                                                    const std::string& bus_name = kPortalBusName);

/// Nothing when the session bus has a portal offering screenshots; otherwise why not (no bus, no
/// portal, or a portal without a screenshot back end for this desktop). Asks the bus, no picture.
Status portal_screenshot_present(std::chrono::milliseconds limit, const std::string& bus_name = kPortalBusName);

}  // namespace vorlek::wayland
