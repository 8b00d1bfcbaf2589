/*
 * Runs a screen capture from its trigger to the saved crop. The trigger checks permission, clears
 * the program's windows off the screen and hands the rest to a spawned task, which photographs the
 * monitors, saves scratch PNGs and then opens either the editor or one overlay per monitor.
 * Overlays and commands meet through app.capture_store, keyed by overlay label, so records must be
 * stored before the windows that ask for them exist. Closing the overlays drops the in-memory
 * pictures but keeps the records, whose scratch files can still be read.
 */
#include "capture/capture_flow.h"

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "capture/own_windows.h"
#include "core/last_region.h"
#include "core/settings.h"
#include "core/show_main.h"
#include "outputs/clipboard_history.h"
#include "outputs/editor_window.h"
#include "platform/clipboard.h"
#include "util/base64.h"
#include "util/files.h"
#include "util/png_codec.h"

namespace vorlek {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kPermissionText =
    "macOS Screen Recording ruxsati yo'q yoki eskirgan (rebuild'dan keyin cdhash o'zgardi). System Settings → "
    "Privacy & Security → Screen Recording bo'limида Vorlek bo'lsa — belgini OLIB TASHLANG (–), so'ng qaytadan "
    "qo'shib belgilang; keyin Vorlek'ni TO'LIQ yopib qayta oching.";

// The "overlay-" prefix is matched literally when overlays are closed and when own windows are
// hidden, and monitor_index_from_label parses the number back. Change them together.
std::string overlay_label(size_t index) { return fmt::format("overlay-{}", index); }
// The name depends only on the monitor index, so the next capture overwrites the scratch file of
// the previous one.
std::string scratch_file_name(size_t index) { return fmt::format("vorlek-cap-{}.png", index); }

// With no permission service on the platform the capture is allowed. After a request this still
// returns the error, whatever the request answered, so the user has to trigger the capture again.
Status ensure_screen_permission(App& app) {
  if (!app.screen_permission || app.screen_permission->preflight()) return {};
  (void)app.screen_permission->request();
  show_main_window(app);
  app.emit("vorlek://need-screen-permission");
  return err(kPermissionText);
}

namespace {
// The desktop's own screenshot service (Wayland's portal) is missing or refused: nothing will
// open, so the main window comes back and says why.
void announce_capture_failure(App& app, const std::string& reason) {
  show_main_window(app);
  app.emit("vorlek://capture-failed", reason);
}
}  // namespace

// Returns success as soon as the background task is started. Later failures are logged there, and
// a refusal by the screen service is also announced in the main window.
Status do_capture(App& app, bool force_select, const std::string& mode) {
  if (auto st = ensure_screen_permission(app); !st) return st;
  if (app.screen) {
    // Checked before anything is closed or hidden, so an unavailable service leaves the windows as
    // they were.
    if (auto ready = app.screen->availability(); !ready) {
      app.log(fmt::format("capture xato: {}", ready.error()));
      announce_capture_failure(app, ready.error());
      return ready;
    }
    (void)app.screen->take_refusal();  // one of an earlier capture is no news for this one
  }
  // Old overlays must be closed here, because hide_own_windows_for_capture skips them and they
  // would end up in the new picture.
  close_overlays(app);
  remember_hidden_windows(app, hide_own_windows_for_capture(app));
  // The task outlives this call, so `mode` is copied; only `app` is held by reference.
  app.spawn([&app, force_select, mode] {
    // This pause also covers overlays that were just closed: the hiding step waits only if it hid
    // a window itself.
    app.sleep(160ms);
    if (auto st = do_capture_core(app, force_select, mode); !st) {
      app.log(fmt::format("capture (core) xato: {}", st.error()));
      // The task runs in the background, so showing the main window is posted to the main thread,
      // with the reason copied into the closure.
      if (auto refusal = app.screen ? app.screen->take_refusal() : std::nullopt) {
        (void)app.shell->post_to_main([&app, reason = *refusal] { announce_capture_failure(app, reason); });
      }
    }
  });
  return {};
}

// Judges a picture by a coarse grid instead of all its pixels. At 1920x1080 the steps are 30 and
// 16, which gives 64 columns by 68 rows. Any nearly uniform colour counts as blank, not only
// black, and alpha is ignored.
bool is_blank(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return true;
  // The lower bound of 1 matters for pictures under 64 pixels wide or high: a step of 0 would
  // never advance the loops.
  const uint32_t col_step = std::max<uint32_t>(1, image.width / 64);
  const uint32_t row_step = std::max<uint32_t>(1, image.height / 64);
  // The limits start reversed so that the first sample sets both ends.
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (uint32_t y = 0; y < image.height; y += row_step) {
    const uint8_t* row = image.pixels.data() + size_t(y) * image.width * 4;
    for (uint32_t x = 0; x < image.width; x += col_step) {
      const uint8_t* p = row + size_t(x) * 4;
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], p[c]);
        hi[c] = std::max(hi[c], p[c]);
      }
    }
  }
  // One channel with enough spread is sufficient. Values from 10 to 16 differ by 6 and still count
  // as blank; 10 to 17 do not.
  for (int c = 0; c < 3; ++c)
    if (hi[c] - lo[c] > 6) return false;
  return true;
}

namespace {
// The literal 4 in the message repeats kAttempts of capture_monitor_with_retry; change both
// together.
std::string blank_error(size_t index) {
  return fmt::format(
      "capture blank (DXGI/WGC/GPU) — monitor {} {} urinishda ham yakrang/bo'sh kadr qaytardi. Windows'da gibrid "
      "grafika (Intel iGPU + NVIDIA dGPU) yoki Windows Graphics Capture isinmasligi sabab bo'lishi mumkin.",
      index, 4);
}
}  // namespace

// Makes up to four attempts with 90 ms between them, so at most 270 ms is spent pausing. Errors
// and blank frames use up the same attempts, and the first frame that is not blank is returned at
// once.
Result<RgbaImage> capture_monitor_with_retry(App& app, const MonitorInfo& monitor, size_t index) {
  constexpr int kAttempts = 4;
  bool saw_blank = false;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    auto picture = app.screen->capture(monitor);
    if (!picture) {
      app.log(fmt::format("capture (monitor {}): xato '{}', retry {}/{}", index, picture.error(), attempt, kAttempts));
      if (attempt == kAttempts) {
        // If an earlier attempt gave a blank frame, that is reported in preference to the last
        // error, which goes only to the log.
        if (saw_blank) return err(blank_error(index));
        return err(fmt::format("capture (monitor {}): {} — macOS'da Screen Recording ruxsati kerak", index,
                               picture.error()));
      }
    } else if (!is_blank(*picture)) {
      if (attempt > 1) app.log(fmt::format("capture (monitor {}): {}-urinishda haqiqiy kadr olindi", index, attempt));
      return std::move(picture.value());
    } else {
      app.log(fmt::format("capture (monitor {}): yakrang/bo'sh kadr, retry {}/{}", index, attempt, kAttempts));
      if (attempt == kAttempts) return err(blank_error(index));
      saw_blank = true;
    }
    app.sleep(90ms);
  }
  return err(blank_error(index));  // not reached
}

// The string_view borrows the encoder's buffer, so `png` has to stay alive until the write
// returns.
Status write_scratch_png(const fs::path& path, const RgbaImage& image) {
  auto png = encode_png_rgba(image);
  if (!png) return err(png.error());
  return write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

// Photographs all monitors before showing anything, so that no overlay or backdrop can appear in a
// later monitor's picture. The windows themselves are created on the main thread, and their
// failures are logged there rather than returned.
Status do_capture_core(App& app, bool force_select, const std::string& requested_mode) {
  const std::string mode =
      requested_mode.empty() ? load_settings(app, TokenLookup::Skip).capture_mode : requested_mode;
  auto monitors = app.screen->monitors();
  if (!monitors) return err(fmt::format("monitor ro'yxati: {}", monitors.error()));
  if (monitors->empty()) return err("monitor topilmadi");
  const fs::path cache = cache_dir(app);

  // Only an unforced fullscreen capture skips the overlays; force_select wins over the fullscreen
  // mode.
  const bool overlay_path = !(mode == "fullscreen" && !force_select);
  std::vector<OverlayEntry> entries;
  for (size_t i = 0; i < monitors->size(); ++i) {
    const MonitorInfo& m = (*monitors)[i];
    // One monitor that cannot be photographed ends the whole capture, before any backdrop is on
    // screen.
    auto picture = capture_monitor_with_retry(app, m, i);
    if (!picture) return err(picture.error());
    // The record, the overlay entry and the window spec share this one immutable picture, so the
    // pixels are not copied for them.
    auto frozen = std::make_shared<const RgbaImage>(std::move(picture.value()));
    // Two sizes are kept: the monitor's own width and height place the window, while the picture's
    // size bounds selections. The mode stored is the requested one, which stays empty when the
    // setting was used.
    MonitorCapture record{path_to_text(cache / scratch_file_name(i)), m.x, m.y, m.width, m.height, m.scale,
                          frozen->width, frozen->height, force_select, false, requested_mode, frozen};
    entries.push_back({overlay_label(i), record, frozen, mode == "window" && !force_select});
  }
  // The frozen pictures go on screen now; saving them for the pages follows.
  if (overlay_path)
    for (const auto& e : entries) app.shell->present_backdrop(overlay_window_spec(e));
  for (const auto& e : entries) {
    // Backdrops were presented for all entries before this loop, so a failed save has to withdraw
    // all of them, including those whose files were written.
    if (auto st = write_scratch_png(e.record.png_path, *e.picture); !st) {
      if (overlay_path)
        for (const auto& shown : entries) app.shell->withdraw_backdrop(shown.label);
      return err(fmt::format("saqlash: {}", st.error()));
    }
  }

  // All monitors have been saved by now, but only the primary one goes to the editor. If none is
  // marked primary, index 0 is used.
  if (mode == "fullscreen" && !force_select) {
    size_t primary = 0;
    for (size_t i = 0; i < monitors->size(); ++i) {
      if ((*monitors)[i].primary) {
        primary = i;
        break;
      }
    }
    if (primary >= entries.size()) return err("primary kadr topilmadi");
    const std::string path = entries[primary].record.png_path;
    // The closure may run after this function has returned, so it carries its own copy of the
    // path.
    auto posted = app.shell->post_to_main([&app, path] {
      if (auto st = open_editor_window(app, path); !st) app.log(fmt::format("to'liq ekran muharrir: {}", st.error()));
    });
    if (!posted) return err(fmt::format("fullscreen main-thread: {}", posted.error()));
    return {};
  }

  // Records are stored before window creation is posted, because a page looks up its state by
  // label and would otherwise get an error.
  std::map<std::string, MonitorCapture> records;
  for (const auto& e : entries) records[e.label] = e.record;
  app.capture_store.set(std::move(records));
  auto posted = app.shell->post_to_main([&app, entries = std::move(entries)] { create_overlay_windows(app, entries); });
  if (!posted) return err(fmt::format("overlay main-thread: {}", posted.error()));
  return {};
}

// Serves both the backdrop and the real window, so the two agree in label, place and size. The
// window starts invisible, which lets create_overlay_windows place it before showing it.
WindowSpec overlay_window_spec(const OverlayEntry& e) {
  WindowSpec props;
  props.label = e.label;
  props.title = "Vorlek";
  props.page = "overlay.html";
  props.x = static_cast<double>(e.record.x);
  props.y = static_cast<double>(e.record.y);
  props.width = static_cast<double>(e.record.width);
  props.height = static_cast<double>(e.record.height);
  props.decorations = false;
  props.resizable = false;
  props.always_on_top = true;
  props.shadow = false;
  props.visible = false;
  props.backdrop = e.picture;
  props.picks_windows = e.picks_windows;
  return props;
}

// A window that fails to build is logged and skipped, so the other monitors still get theirs.
// Since focus is requested in order, the last window built asks for it last.
void create_overlay_windows(App& app, const std::vector<OverlayEntry>& entries) {
  for (const auto& e : entries) {
    const WindowSpec props = overlay_window_spec(e);
    if (auto st = app.shell->create_window(props); !st) {
      app.log(fmt::format("overlay oyna: {}", st.error()));
      continue;
    }
    (void)app.shell->set_position(e.label, props.x.value(), props.y.value());
    (void)app.shell->set_size(e.label, props.width, props.height);
    (void)app.shell->show(e.label);
    (void)app.shell->focus(e.label);
  }
}

// Does not bring back the program's hidden windows; callers that want them call
// restore_hidden_windows themselves.
void close_overlays(App& app) {
  for (const auto& label : app.shell->labels())
    if (starts_with(label, "overlay-")) (void)app.shell->close(label);
  // With no overlay left the pictures are only needed from their scratch files.
  app.capture_store.update([](auto& records) {
    for (auto& entry : records) entry.second.picture.reset();
  });
}

// Leaves the store untouched, so the overlay that is kept still has its picture in memory.
void close_other_overlays(App& app, const std::string& keep) {
  for (const auto& label : app.shell->labels())
    if (starts_with(label, "overlay-") && label != keep) (void)app.shell->close(label);
}

// Ends the capture for all monitors, not just this one. The named window is closed separately
// because close_overlays only matches the overlay prefix.
void close_overlay(App& app, const std::string& label) {
  if (app.shell->exists(label)) (void)app.shell->close(label);
  close_overlays(app);
  restore_hidden_windows(app);
}

void cancel_capture(App& app) {
  close_overlays(app);
  restore_hidden_windows(app);
  app.emit("vorlek://cancelled");
}

void dismiss_to_background(App& app) {
  // The list of hidden windows is not taken here, so a later restore_hidden_windows can still show
  // them.
  close_overlays(app);
  // Hiding "the application as a whole" has no X11 counterpart: with the overlays closed and
  // the own windows still hidden, nothing of the program is left on screen, which is the effect.
}

// Reads the picture from the scratch file rather than from memory, so it also works after the
// record's picture has been dropped.
Result<nlohmann::ordered_json> get_overlay_state(App& app, const std::string& label) {
  const auto records = app.capture_store.get();
  auto it = records.find(label);
  if (it == records.end()) return err("holat topilmadi");
  const MonitorCapture& r = it->second;
  auto bytes = read_file_bytes(r.png_path);
  if (!bytes) return err(fmt::format("rasm o'qish: {}", bytes.error()));
  std::string url = "data:image/png;base64,";
  // Base64 turns every started group of 3 bytes into 4 characters, so 10 bytes need (10 + 2) / 3 *
  // 4 = 16. Reserving this avoids regrowing a very long string.
  url.reserve(url.size() + (bytes->size() + 2) / 3 * 4);
  base64_encode_append(bytes->data(), bytes->size(), url);
  nlohmann::ordered_json j;
  j["img_data_url"] = std::move(url);
  j["width"] = r.width;
  j["height"] = r.height;
  j["scale"] = r.scale;
  j["phys_width"] = r.phys_width;
  j["phys_height"] = r.phys_height;
  j["force_select"] = r.force_select;
  j["auto_commit"] = r.auto_commit;
  // Present only when the capture was started with a mode override; otherwise the key is left out.
  if (!r.capture_mode.empty()) j["capture_mode"] = r.capture_mode;
  j["mon_x"] = r.x;
  j["mon_y"] = r.y;
  return j;
}

// Cuts the selection out of the scratch file, saves it, offers it to the clipboard and remembers
// it with the picture size, which a later last-region capture compares. An empty selection closes
// the overlays; errors in lookup, reading or saving leave them open.
Result<std::string> finish_capture(App& app, const std::string& label, uint32_t x, uint32_t y, uint32_t width,
                                   uint32_t height) {
  if (width == 0 || height == 0) {
    close_overlays(app);
    return err("bo'sh tanlov");
  }
  const auto records = app.capture_store.get();
  auto it = records.find(label);
  if (it == records.end()) return err("holat topilmadi");
  const MonitorCapture r = it->second;
  auto bytes = read_file_bytes(r.png_path);
  if (!bytes) return err(fmt::format("rasm ochish: {}", bytes.error()));
  auto picture = decode_image(app, *bytes);
  if (!picture) return err(fmt::format("rasm ochish: {}", picture.error()));

  const uint32_t pw = r.phys_width, ph = r.phys_height;
  // Clamps the origin to the last pixel; the inner max keeps a zero width from wrapping around.
  // With pw = 1920, x = 2000 becomes 1919, and a width of 300 is then cut to 1.
  const uint32_t cx = std::min(x, std::max<uint32_t>(pw, 1) - 1);
  const uint32_t cy = std::min(y, std::max<uint32_t>(ph, 1) - 1);
  // The record's size bounds the crop; the decoded picture is the scratch file of that record.
  const uint32_t cw = std::min({width, pw - std::min(cx, pw), picture->width - std::min(cx, picture->width)});
  const uint32_t ch = std::min({height, ph - std::min(cy, ph), picture->height - std::min(cy, picture->height)});
  const RgbaImage crop = crop_rgba(*picture, cx, cy, cw, ch);

  const fs::path out = cache_dir(app) / "vorlek-region.png";
  auto png = encode_png_rgba(crop);
  if (!png) return err(fmt::format("region saqlash: {}", png.error()));
  if (auto st = write_file(out, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())); !st)
    return err(fmt::format("region saqlash: {}", st.error()));
  // The clipboard takes over the PNG buffer, so this has to follow the file write. A clipboard
  // failure does not fail the command.
  if (app.clipboard)
    (void)app.clipboard->set_png(std::move(png.value()), crop.width, crop.height);
  else
    app.log("clipboard: bufer xizmati yo'q");
  (void)set_last_region(app, LastRegion{label, cx, cy, cw, ch, pw, ph});
  close_overlays(app);
  const std::string path = path_to_text(out);
  app.emit("vorlek://captured", path);
  return path;
}

// Loads the full settings and changes one field, so the other settings are written back as they
// were.
Status set_capture_mode(App& app, const std::string& mode) {
  if (mode != "region" && mode != "window" && mode != "fullscreen") return err(fmt::format("noma'lum rejim: {}", mode));
  Settings s = load_settings(app, TokenLookup::Skip);
  s.capture_mode = mode;
  return persist_settings(app, s, TokenWrite::KeepStored);
}

}  // namespace vorlek
