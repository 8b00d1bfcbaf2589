/*
 * Repeats the remembered selection without asking for a new one. The trigger hides the program's
 * windows and spawns a task that finds the monitor from the stored overlay label, photographs it
 * and checks that the region still fits. The result is then either copied straight away or shown
 * in a single overlay, depending on the quick_copy setting. When the region is missing or no
 * longer fits, the flow announces why and starts an ordinary capture with a forced selection.
 */
#include "capture/last_region_capture.h"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

#include "capture/capture_flow.h"
#include "capture/own_windows.h"
#include "core/settings.h"
#include "outputs/clipboard_history.h"
#include "platform/clipboard.h"
#include "util/files.h"
#include "util/png_codec.h"

namespace vorlek {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "overlay-2" and "overlay-+2" give 2, while "overlay-2x", a bare "overlay-" and a number too
// large for 64 bits give 0. The result may exceed the number of monitors, so callers must check
// it.
size_t monitor_index_from_label(const std::string& label) {
  if (!starts_with(label, "overlay-")) return 0;
  std::string_view rest(label);
  rest.remove_prefix(8);
  // std::from_chars does not accept a leading plus, so it is removed by hand.
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return 0;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size()) return 0;
  return static_cast<size_t>(value);
}

namespace {

// Returns the status of the new capture, so a fallback that starts properly counts as success. It
// may run after windows were already hidden; remember_hidden_windows merges the lists, so those
// are not forgotten.
Status fall_back(App& app, const char* reason) {
  app.emit("vorlek://last-region-fallback", reason);
  return do_capture(app, true);
}

constexpr const char* kNoRegion = "Hali eslab qolingan region yo'q — yangidan tanlang.";
constexpr const char* kMonitorGone = "Oxirgi region monitori topilmadi (o'chirilgan/almashgan) — yangidan tanlang.";
constexpr const char* kSizeChanged =
    "Ekran/monitor o'lchami o'zgargan — oxirgi region endi mos kelmaydi, yangidan tanlang.";
constexpr const char* kEmptyRegion = "Oxirgi region bo'sh — yangidan tanlang.";

// Failing to encode or write the cached file is an error. After that, clipboard and history
// problems do not stop the capture from being announced.
Status quick_path(App& app, const RgbaImage& crop) {
  const fs::path cached = cache_dir(app) / "vorlek-last-region.png";
  auto png = encode_png_rgba(crop);
  if (!png) return err(fmt::format("region saqlash: {}", png.error()));
  if (auto st = write_file(cached, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())); !st)
    return err(fmt::format("region saqlash: {}", st.error()));
  if (app.clipboard)
    (void)app.clipboard->set_png(std::move(png.value()), crop.width, crop.height);
  else
    app.log("clipboard: bufer xizmati yo'q");

  if (auto dir = ensure_save_dir(app)) {
    // Read back from disk because the encoded buffer may already have been moved to the clipboard.
    auto bytes = read_file_bytes(cached);
    if (!bytes) {
      app.log(fmt::format("oxirgi-region: o'qib bo'lmadi: {}", bytes.error()));
    } else if (auto written = write_history_file(*dir, *bytes); !written) {
      app.log("oxirgi-region: tarixga yozib bo'lmadi");
    } else {
      app.emit("vorlek://history-changed");
    }
  }
  app.emit("vorlek://captured", path_to_text(cached));
  dismiss_to_background(app);
  return {};
}

// Opens one overlay, for this monitor only. Its record has auto_commit set and force_select clear,
// unlike the records of an ordinary capture.
Status overlay_path(App& app, const MonitorInfo& m, size_t index, RgbaImage picture) {
  const fs::path scratch = cache_dir(app) / scratch_file_name(index);
  // Has to come before the next step, which moves the pixels out of `picture`.
  if (auto st = write_scratch_png(scratch, picture); !st) return err(fmt::format("saqlash: {}", st.error()));
  auto frozen = std::make_shared<const RgbaImage>(std::move(picture));
  MonitorCapture record{path_to_text(scratch), m.x, m.y, m.width, m.height, m.scale,
                        frozen->width,          frozen->height, false, true, "", frozen};
  const std::string label = overlay_label(index);
  app.capture_store.set({{label, record}});
  std::vector<OverlayEntry> entries{{label, record, frozen}};
  auto posted = app.shell->post_to_main([&app, entries = std::move(entries)] { create_overlay_windows(app, entries); });
  if (!posted) return err(fmt::format("overlay main-thread: {}", posted.error()));
  return {};
}

}  // namespace

Status do_capture_last_region(App& app) {
  if (auto st = ensure_screen_permission(app); !st) return st;
  const auto region = get_last_region(app);
  // Tested before any window is hidden, so this fallback starts from an untouched screen.
  if (!region || region->width == 0 || region->height == 0) return fall_back(app, kNoRegion);
  close_overlays(app);
  remember_hidden_windows(app, hide_own_windows_for_capture(app));
  // The region is copied into the task because the local optional is gone by the time the task
  // runs.
  app.spawn([&app, r = *region] {
    app.sleep(160ms);
    if (auto st = do_capture_last_region_core(app, r); !st)
      app.log(fmt::format("oxirgi-region (core) xato: {}", st.error()));
  });
  return {};
}

Status do_capture_last_region_core(App& app, const LastRegion& r) {
  const size_t index = monitor_index_from_label(r.label);
  auto monitors = app.screen->monitors();
  if (!monitors) return err(fmt::format("monitor ro'yxati: {}", monitors.error()));
  // A region remembered on "overlay-1" has index 1, which is out of range once a single monitor is
  // left.
  if (index >= monitors->size()) return fall_back(app, kMonitorGone);
  const MonitorInfo& m = (*monitors)[index];
  auto picture = capture_monitor_with_retry(app, m, index);
  if (!picture) return err(picture.error());
  // The picture must have exactly the remembered pixel size: a region taken at 1920x1080 is not
  // reused at 2560x1440. The origin checks also keep the subtractions below from wrapping.
  if (picture->width != r.phys_width || picture->height != r.phys_height || r.x >= picture->width ||
      r.y >= picture->height)
    return fall_back(app, kSizeChanged);
  // Cuts the region at the picture's edge: x = 1800 and width 300 in a 1920-pixel picture leave
  // 120.
  const uint32_t w = std::min(r.width, picture->width - r.x);
  const uint32_t h = std::min(r.height, picture->height - r.y);
  if (r.width == 0 || r.height == 0) return fall_back(app, kEmptyRegion);

  if (load_settings(app, TokenLookup::Skip).quick_copy) return quick_path(app, crop_rgba(*picture, r.x, r.y, w, h));
  return overlay_path(app, m, index, std::move(picture.value()));
}

}  // namespace vorlek
