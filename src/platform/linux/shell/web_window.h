#pragma once
// One program window: a GTK window holding a WebKit web view that shows one page, with an
// optional natively painted picture beneath a transparent page (overlays).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/wayland/above_surface.h"
#include "platform/window_shell.h"


namespace vorlek::linux_platform {

struct WebWindowHooks {
  /// A page sent a bridge message; `reply` answers it with an envelope (on the main thread).
  std::function<void(const std::string& label, std::string body, std::function<void(const std::string&)> reply)>
      on_message;
  /// The window asked to be closed by the user; true = handled (hidden instead).
  std::function<bool(const std::string& label)> on_close_request;
  /// The user closed the window through the window manager (and it is not hidden instead): the
  /// window stays until the shell closes it the way its own close does.
  std::function<void(const std::string& label)> on_closed_by_user;
  /// GTK destroyed the window by other means: the object only waits to be dropped.
  std::function<void(const std::string& label)> on_destroyed;
  std::function<void(const std::string& label, bool focused)> on_focus_change;
  /// Escape on an overlay whose page has not taken over yet.
  std::function<void(const std::string& label)> on_early_escape;
  /// A picture file was dropped onto the main window or the editor.
  std::function<void(const std::string& label, const std::string& path)> on_picture_dropped;
};

/// A drag with the first button made on an overlay before its page listened, in window
/// coordinates: where it went down, where the pointer was last, and whether it came up again.
struct EarlyDrag {
  double press_x = 0, press_y = 0;
  double x = 0, y = 0;
  bool released = false;
};

class WebWindow {
 public:
  WebWindow(const WindowSpec& props, WebKitWebContext* context, WebKitWebView* related, const WebWindowHooks& hooks,
            const std::string& start_url);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool is_overlay() const { return overlay_; }
  bool destroyed() const { return window_ == nullptr; }

  void evaluate(const std::string& script);
  /// A bridge call comes from this window's own page: the view shows one of the program's pages
  /// and the call carries the key that only that page was given.
  bool trusts_call(const std::string& body) const;
  void set_backdrop(std::shared_ptr<const RgbaImage> picture);
  void show();
  void hide();
  void focus();
  /// Hands the window to the window manager to follow the pointer while the first button stays
  /// down (a page's drag region); (x, y) is where the button went down, in the window. Does
  /// nothing when the button is already up.
  void begin_move_drag(double x, double y);
  /// Overlays stay resident between captures: parked = hidden, picture dropped, page blank.
  void park();
  /// Loads the overlay page in standby into a parked overlay, so the next capture finds it
  /// loaded. Does nothing for a view in use or one already holding a standby page.
  void prepare_standby();
  /// Shows a parked overlay's frozen picture before its capture's state is saved. A page waiting
  /// in standby draws its dim and hint over it at once; otherwise the picture is painted dimmed
  /// until the page has loaded and taken over.
  void present(const WindowSpec& props);
  /// Takes a parked overlay into a new capture: geometry, picture, and its page begun (the one
  /// waiting in standby, else a fresh load of start_url).
  void reuse(const WindowSpec& props, const std::string& start_url);
  /// The standby page has loaded: what a capture already asked of it happens now; with nothing
  /// asked, a window never shown yet is warmed up (see warm_up_at).
  void standby_loaded();
  /// The first time its standby page has loaded, the parked overlay is shown for a moment off
  /// screen at this size: the first frame of a composited view never shown before is slow (its
  /// GL set-up), and it is then paid ahead of the first capture, with an empty frame.
  void warm_up_at(int width, int height);
  /// The dim painted with the native picture until the page has taken over.
  void set_native_dim(bool on);
  /// The page's layers are on screen: the native dim stops, or a warm-up is over.
  void page_painted();
  /// A parked overlay's page in standby in a fresh web process: what the last one grew to (a
  /// capture's pictures and canvases, the frames of a warm-up) goes back at once, and what the
  /// drawing set up stays cached on disk. Does nothing while the window is shown.
  void renew_standby();
  /// The page hears keys and the pointer itself from now on (until the window is presented
  /// again); hands over a drag the user made while it was still starting.
  std::optional<EarlyDrag> set_page_listening();

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_draw_backdrop(GtkWidget* widget, cairo_t* cr, gpointer self);
  void hold_early_pointer();
  void grab_input();
  bool try_grab();
  void release_input();
  void load_standby();
  void end_warm_up();
  /// Runs the standby page's show() (and begin()); its page stops being a standby page on begin.
  void call_standby(bool begin);

  std::string label_;
  std::string call_key_;  // handed to the top frame of each page; other frames never see it
  bool overlay_ = false;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* backdrop_area_ = nullptr;
  cairo_surface_t* backdrop_ = nullptr;
  const RgbaImage* backdrop_source_ = nullptr;  // which picture backdrop_ was made from (identity only)
  WebWindowHooks hooks_;
  bool grabbed_ = false;
  guint grab_retry_ = 0;  // timer asking again for a keyboard someone else still holds
  int grab_attempts_ = 0;
  bool native_dim_ = true;
  bool picks_windows_ = false;  // the capture presented last starts by picking a window
  bool page_listening_ = false;
  std::optional<EarlyDrag> early_drag_;  // kept until the page listens
  bool above_surface_ = false;  // kept above others on the layer shell's top layer (Wayland)
  std::unique_ptr<wayland::AboveSurfaceDrag> surface_drag_;  // the last move of such a surface
  // The overlay page loaded ahead of a capture: none, loading, or loaded and waiting.
  enum class Standby { None, Loading, Waiting } standby_ = Standby::None;
  // What a capture asked of a standby page still loading.
  enum class Pending { Nothing, Show, Begin } pending_ = Pending::Nothing;
  int warm_width_ = 0, warm_height_ = 0;  // 0: no warm-up (done, or not wanted)
  guint warm_timer_ = 0;  // hides the window again after its warm-up frames
};

}  // namespace vorlek::linux_platform
