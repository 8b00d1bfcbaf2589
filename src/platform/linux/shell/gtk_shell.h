#pragma once
// The GTK/WebKitGTK window shell: windows by label, events to pages, the main loop, exit and
// restart. Every public call may come from any thread; window work runs on the UI thread.
#include <atomic>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/shell/app_scheme.h"
#include "platform/linux/shell/web_window.h"
#include "platform/window_shell.h"

namespace vorlek::linux_platform {

class GtkShell : public WindowShell, public EventSink {
 public:
  /// `sandboxed`: web processes run in WebKit's sandbox (needs a session bus).
  GtkShell(GtkApplication* application, bool sandboxed);
  ~GtkShell() override;

  /// Bridge hooks: where page messages and POST calls go.
  void set_message_handler(
      std::function<void(const std::string& label, std::string body, std::function<void(const std::string&)> reply)>
          handler);
  /// What an early Escape on an overlay does (after the shell has taken down the frozen
  /// pictures that no overlay page holds yet).
  void set_early_escape_handler(std::function<void(const std::string& label)> handler);
  /// What a picture file dropped onto the main window or the editor does. Set before windows are made.
  void set_picture_drop_handler(std::function<void(const std::string& label, const std::string& path)> handler);
  /// Told when a window went away without the program asking (closed through the window manager,
  /// or destroyed), after the shell has forgotten it.
  void set_window_closed_handler(std::function<void(const std::string& label)> handler);
  /// Where the overlay pictures are (for the "__capture/" path of the scheme).
  void set_capture_file_lookup(std::function<std::optional<std::string>(const std::string&)> lookup);

  Status create_window(const WindowSpec& props) override;
  bool exists(const std::string& label) override;
  std::vector<std::string> labels() override;
  Status show(const std::string& label) override;
  Status hide(const std::string& label) override;
  Status unminimize(const std::string& label) override;
  Status focus(const std::string& label) override;
  Status close(const std::string& label) override;
  Result<bool> is_visible(const std::string& label) override;
  Status set_size(const std::string& label, double width, double height) override;
  Status set_position(const std::string& label, double x, double y) override;
  Status center(const std::string& label) override;
  Status set_hide_on_close(const std::string& label) override;
  void present_backdrop(const WindowSpec& props) override;
  void withdraw_backdrop(const std::string& label) override;
  Status post_to_main(std::function<void()> task) override;
  void exit(int status) override;
  void restart() override;

  Status emit(const std::string& event, const std::string& payload_json) override;
  Status emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;

  int exit_status() const { return exit_status_; }
  bool restart_requested() const { return restart_requested_; }
  /// Closes every window (at the end of the run).
  void close_all();
  /// The document a window shows ("settings.html"), or "" when it shows none of the program's
  /// pages (UI thread only).
  std::string page_of(const std::string& label);
  /// The web view of a window (UI thread; benchmarks and tests drive pages through it).
  WebKitWebView* view_of(const std::string& label);
  /// Lets the user move the window by the pointer held down on its page (drag regions).
  Status begin_move_drag(const std::string& label, double x, double y);
  /// The overlay page has painted: the native dim under it stops (or its warm-up ends).
  Status overlay_ready(const std::string& label);
  /// The overlay page hears keys and the pointer itself: Escape is no longer answered natively,
  /// and a drag begun before (if any) is handed to the page.
  Result<std::optional<EarlyDrag>> overlay_listening(const std::string& label);
  /// An overlay page loaded in standby is waiting for its capture.
  Status overlay_standby(const std::string& label);
  /// Builds the parked overlays of the monitors (their sizes, in order) with their pages in
  /// standby and warmed up (later, on the main loop), so even the first capture finds them ready.
  void prepare_overlays(std::vector<std::pair<int, int>> sizes);

 private:
  WebWindow* find(const std::string& label);  // UI thread only
  WebWindow* parked_overlay(const std::string& label);  // UI thread only; created when missing
  WebKitWebView* related_view_for(const std::string& label);  // UI thread only
  Status with_window(const std::string& label, const std::function<void(WebWindow&)>& op);
  static std::string event_script(const std::string& event, const std::string& payload_json);
  /// After a capture: the parked overlays load their pages in standby again, shortly after.
  void schedule_overlay_standby();

  GtkApplication* application_;
  WebKitWebContext* context_ = nullptr;
  SchemeRoutes routes_;
  WebWindowHooks hooks_;
  std::function<void(const std::string& label)> window_closed_;  // UI thread only
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;  // UI thread only
  std::map<std::string, bool> hide_on_close_;                  // UI thread only
  std::map<std::string, std::unique_ptr<WebWindow>> parked_overlays_;  // UI thread only
  // Overlays whose frozen picture the user dismissed with Escape before their window was made:
  // making it for that capture then fails. UI thread only.
  std::set<std::string> dismissed_presentations_;
  guint overlay_standby_timer_ = 0;  // UI thread only
  guint overlay_renew_timer_ = 0;  // UI thread only
  std::atomic<bool> quitting_{false};
  std::atomic<int> exit_status_{0};
  std::atomic<bool> restart_requested_{false};
};

}  // namespace vorlek::linux_platform
