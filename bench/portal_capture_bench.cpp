// Portal screenshot latency in a Wayland session: call → picture of one monitor in memory.
// Run inside tests/wayland/testbed.sh (TESTBED_SIZE=3840x2160 for 4K).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <gtk/gtk.h>

#include "platform/linux/wayland/portal_screen_service.h"
#include "platform/linux/wayland/portal_screenshot.h"

using Clock = std::chrono::steady_clock;

int main() {
  // GTK picks its backend while initialising, so the restriction has to come first; without it GDK
  // could fall back to X11 when both are reachable.
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  vorlek::wayland::PortalScreenService service;
  auto monitors = service.monitors();
  if (!monitors || monitors->empty()) {
    std::fprintf(stderr, "no monitors\n");
    return 1;
  }
  const auto& m = monitors->front();
  const int rounds = 8;
  std::vector<double> whole, portal_only;
  // Nine passes give eight samples, because pass 0 is run but not recorded.
  for (int i = 0; i < rounds + 1; ++i) {
    auto t0 = Clock::now();
    auto png = vorlek::wayland::take_portal_screenshot(std::chrono::milliseconds(10000));
    auto t1 = Clock::now();
    // This is a second, independent call, so its time is not added to the one before: t1 - t0 and
    // t2 - t1 are separate measurements.
    auto picture = service.capture(m);
    auto t2 = Clock::now();
    // A failure in either call ends the run with status 1, even during the unrecorded first pass.
    if (!png || !picture) {
      std::fprintf(stderr, "failed: %s\n", !png ? png.error().c_str() : picture.error().c_str());
      return 1;
    }
    if (i == 0) continue;  // the first call starts the portal's back end
    portal_only.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    whole.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  // Sorting puts the minimum at the front and the maximum at the back, as the report below
  // expects. With eight samples, index 8 / 2 = 4 is the fifth smallest, the upper of the two
  // middle values.
  std::sort(whole.begin(), whole.end());
  std::sort(portal_only.begin(), portal_only.end());
  std::printf("portal capture %ux%u: portal answer + file read median %.0f ms (min %.0f, max %.0f); "
              "with PNG decode and cut median %.0f ms (min %.0f, max %.0f)\n",
              m.pwidth, m.pheight, portal_only[rounds / 2], portal_only.front(), portal_only.back(),
              whole[rounds / 2], whole.front(), whole.back());
  return 0;
}
