#include "platform/linux/shell/web_window.h"

#include <utility>

#include <nlohmann/json.hpp>

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "platform/linux/shell/app_scheme.h"
#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/shell/view_guard.h"
#include "platform/linux/wayland/above_surface.h"
#include "platform/linux/wayland/overlay_surface.h"

namespace vorlek::linux_platform {

namespace {

std::string fmt_hex(unsigned char b) {
  static const char digits[] = "0123456789abcdef";
  return {digits[b >> 4], digits[b & 15]};
}

// RGBA (bytes R,G,B,A) → cairo RGB24 (native-endian 0x00RRGGBB words); a plain loop GCC
// vectorises at -O3.
void rgba_to_cairo_rgb24(const uint8_t* src, uint8_t* dst_row, size_t pixels) {
  auto* dst = reinterpret_cast<uint32_t*>(dst_row);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = src + i * 4;
    dst[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
  }
}

std::string random_key() {
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string hex;
  for (unsigned char b : bytes) hex += fmt_hex(b);
  return hex;
}

}  // namespace

WebWindow::WebWindow(const WindowSpec& props, WebKitWebContext* context, WebKitWebView* related,
                     const WebWindowHooks& hooks, const std::string& start_url)
    : label_(props.label), call_key_(random_key()), overlay_(props.label.rfind("overlay-", 0) == 0), hooks_(hooks) {
  // Overlays bypass the window manager (override-redirect), so they cover panels and docks on
  // any desktop, with or without a window manager; they take the keyboard by a grab.
  // Under Wayland there is no override-redirect: there an overlay is a layer-shell surface.
  const bool overlay_surface = overlay_ && wayland::overlay_surfaces_available();
  window_ = GTK_WINDOW(gtk_window_new(overlay_ && !overlay_surface ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
  if (overlay_surface) wayland::make_overlay_surface(window_, static_cast<int>(props.x.value_or(0)),
                                                     static_cast<int>(props.y.value_or(0)));
  gtk_window_set_title(window_, props.title.c_str());
  gtk_window_set_decorated(window_, props.decorations);
  gtk_window_set_resizable(window_, props.resizable);
  gtk_window_set_keep_above(window_, props.always_on_top);
  gtk_window_set_default_size(window_, static_cast<int>(props.width), static_cast<int>(props.height));
  // GTK sizes a window that cannot be resized by what its content asks for, not by the default
  // size, and a web view asks for almost nothing: the window asks for its size itself.
  if (overlay_ || !props.resizable)
    gtk_widget_set_size_request(GTK_WIDGET(window_), static_cast<int>(props.width), static_cast<int>(props.height));
  if (props.min_width || props.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(props.min_width.value_or(0));
    hints.min_height = static_cast<int>(props.min_height.value_or(0));
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (props.x && props.y) gtk_window_move(window_, static_cast<int>(*props.x), static_cast<int>(*props.y));
  if (props.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  auto ucm = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), "vorlek", nullptr);
  g_signal_connect(ucm.get(), "script-message-with-reply-received::vorlek", G_CALLBACK(on_script_message), this);
  nlohmann::json boot = {{"label", label_}, {"nativeBackdrop", overlay_}, {"callKey", call_key_}};
  const std::string script = "window.__VORLEK__ = " + boot.dump() + ";";
  WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm.get(), us);
  webkit_user_script_unref(us);

  if (related)
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                         ucm.get(), nullptr));
  else
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", ucm.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Only a composited view can be transparent (overlays, over their native picture); the other
  // windows paint faster and lighter without compositing.
  webkit_settings_set_hardware_acceleration_policy(
      settings, overlay_ ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  if (overlay_) {
    // A transparent web view needs an RGBA visual on its window to let the picture through.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window_))))
      gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    GtkWidget* stack = gtk_overlay_new();
    backdrop_area_ = gtk_drawing_area_new();
    g_signal_connect(backdrop_area_, "draw", G_CALLBACK(on_draw_backdrop), this);
    gtk_container_add(GTK_CONTAINER(stack), backdrop_area_);
    gtk_overlay_add_overlay(GTK_OVERLAY(stack), GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), stack);
  } else {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }
  // Keeping above other windows is the compositor's to grant in a Wayland session: with the layer
  // shell such a window lives on its top layer; without it, it stays an ordinary window.
  if (!overlay_ && props.always_on_top && wayland::above_surfaces_available()) {
    wayland::make_above_surface(window_, static_cast<int>(props.width), static_cast<int>(props.height));
    above_surface_ = true;
  }
  gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(window_)));

  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     if (w->hooks_.on_close_request && w->hooks_.on_close_request(w->label_)) {
                       w->hide();
                       return TRUE;
                     }
                     // GTK would destroy the window under the shell's feet; the shell closes it
                     // instead, as if its page had asked.
                     if (w->hooks_.on_closed_by_user) {
                       w->hooks_.on_closed_by_user(w->label_);
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* w = static_cast<WebWindow*>(self);
                     if (!w->window_) return;
                     w->surface_drag_.reset();
                     w->window_ = nullptr;
                     w->view_ = nullptr;
                     w->backdrop_area_ = nullptr;
                     w->grabbed_ = false;
                     if (w->grab_retry_) g_source_remove(std::exchange(w->grab_retry_, 0));
                     if (w->warm_timer_) g_source_remove(std::exchange(w->warm_timer_, 0));
                     if (w->hooks_.on_destroyed) w->hooks_.on_destroyed(w->label_);
                   }),
                   this);
  auto focus_cb = +[](GtkWidget*, GdkEventFocus* event, gpointer self) -> gboolean {
    auto* w = static_cast<WebWindow*>(self);
    if (w->hooks_.on_focus_change) w->hooks_.on_focus_change(w->label_, event->in != 0);
    return FALSE;
  };
  if (overlay_) {
    // Until the page listens to keys (it says so once its start-up calls have answered, which
    // is after its layers are painted), Escape is answered here so an early one still cancels.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                       auto* w = static_cast<WebWindow*>(self);
                       if (event->keyval != GDK_KEY_Escape || w->page_listening_ || !w->hooks_.on_early_escape) return FALSE;
                       w->hooks_.on_early_escape(w->label_);
                       return TRUE;
                     }),
                     this);
    hold_early_pointer();
  }
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(focus_cb), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(focus_cb), this);

  const bool takes_pictures = label_ == "main" || label_ == "editor";
  guard_web_view(window_, view_,
                 takes_pictures ? std::function<void(const std::string&)>([this](const std::string& path) {
                   if (hooks_.on_picture_dropped) hooks_.on_picture_dropped(label_, path);
                 })
                                : nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
                     if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                     auto* w = static_cast<WebWindow*>(self);
                     std::fprintf(stderr, "veb jarayon to'xtadi (%s, %s): sahifa qayta yuklanadi\n", w->label_.c_str(),
                                  reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "xotira" : "qulash");
                     webkit_web_view_reload(view);
                   }),
                   this);

  if (props.backdrop) set_backdrop(props.backdrop);
  webkit_web_view_load_uri(view_, start_url.c_str());
  if (props.visible) show();
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  GCharPtr text(jsc_value_to_string(value));
  auto ctx = GRef<JSCContext>::ref(jsc_value_get_context(value));
  webkit_script_message_reply_ref(reply);
  auto answer = [reply, ctx](const std::string& envelope) {
    JSCValue* v = jsc_value_new_from_json(ctx.get(), envelope.c_str());
    if (v) {
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
    } else {
      webkit_script_message_reply_return_error_message(reply, "bridge: javob noto'g'ri");
    }
    webkit_script_message_reply_unref(reply);
  };
  if (!text || !w->trusts_call(text.get())) {
    answer(R"({"ok":false,"error":"bridge: bu sahifaga ruxsat yo'q"})");
    return TRUE;
  }
  if (w->hooks_.on_message)
    w->hooks_.on_message(w->label_, text ? std::string(text.get()) : std::string(), answer);
  else
    answer(R"({"ok":false,"error":"bridge: yadro hali tayyor emas"})");
  return TRUE;
}

WebWindow::~WebWindow() {
  surface_drag_.reset();  // it holds signal handlers on the view
  if (warm_timer_) g_source_remove(std::exchange(warm_timer_, 0));
  release_input();
  if (backdrop_) cairo_surface_destroy(backdrop_);
  hooks_ = {};
  if (GtkWindow* window = std::exchange(window_, nullptr)) gtk_widget_destroy(GTK_WIDGET(window));
}

bool WebWindow::trusts_call(const std::string& body) const {
  if (!view_) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || std::strncmp(uri, kAppOrigin, std::strlen(kAppOrigin)) != 0) return false;
  // The page's client sends the key first, so the check needs no parse of a large call.
  const std::string prefix = R"({"key":")" + call_key_ + R"(",)";
  return body.compare(0, prefix.size(), prefix) == 0;
}

void WebWindow::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebWindow::set_backdrop(std::shared_ptr<const RgbaImage> picture) {
  backdrop_source_ = picture.get();
  if (backdrop_) {
    cairo_surface_destroy(backdrop_);
    backdrop_ = nullptr;
  }
  if (picture && picture->width && picture->height) {
    backdrop_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(picture->width),
                                           static_cast<int>(picture->height));
    cairo_surface_flush(backdrop_);
    uint8_t* data = cairo_image_surface_get_data(backdrop_);
    const int stride = cairo_image_surface_get_stride(backdrop_);
    for (uint32_t y = 0; y < picture->height; ++y)
      rgba_to_cairo_rgb24(picture->pixels.data() + size_t(y) * picture->width * 4, data + size_t(y) * stride,
                          picture->width);
    cairo_surface_mark_dirty(backdrop_);
  }
  if (backdrop_area_) gtk_widget_queue_draw(backdrop_area_);
}

gboolean WebWindow::on_draw_backdrop(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  const double aw = gtk_widget_get_allocated_width(widget), ah = gtk_widget_get_allocated_height(widget);
  if (w->backdrop_) {
    const double iw = cairo_image_surface_get_width(w->backdrop_), ih = cairo_image_surface_get_height(w->backdrop_);
    cairo_save(cr);
    cairo_scale(cr, aw / iw, ah / ih);
    cairo_set_source_surface(cr, w->backdrop_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    if (w->native_dim_) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0x73 / 255.0);  // the overlay's idle dim
      cairo_paint(cr);
    }
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  return FALSE;
}

void WebWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  if (overlay_) grab_input();
}

void WebWindow::hide() {
  release_input();
  gtk_widget_hide(GTK_WIDGET(window_));
  // Send the unmap now: a capture may pause this thread before the loop would flush it.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_)));
}

void WebWindow::focus() {
  gtk_window_present(window_);
  if (overlay_) grab_input();
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebWindow::begin_move_drag(double x, double y) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk)));
  if (!pointer) return;
  // The page asks after the pointer has moved; if the button came up meanwhile, a move started
  // now would follow the pointer until the next click.
  GdkModifierType state{};
  gdk_device_get_state(pointer, gdk, nullptr, &state);
  if (!(state & GDK_BUTTON1_MASK)) return;
  if (above_surface_) {
    // The compositor carries no layer-shell surface: it follows the pointer by its margins.
    surface_drag_ = std::make_unique<wayland::AboveSurfaceDrag>(window_, GTK_WIDGET(view_), x, y);
    return;
  }
  // Starting from the press point (not from where the pointer is by now) keeps the window under
  // the pointer exactly as it was grabbed.
  int left = 0, top = 0;
  gdk_window_get_origin(gdk, &left, &top);
  gtk_window_begin_move_drag(window_, 1, left + static_cast<int>(x), top + static_cast<int>(y), GDK_CURRENT_TIME);
}

void WebWindow::hold_early_pointer() {
  // The picture is on screen before the page has loaded (its process may still be starting).
  // Pointer input the page could not have heard is kept here instead of reaching an empty
  // document, and the page takes the drag over when it listens: a selection made at once is
  // not lost.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     if (w->page_listening_) return FALSE;
                     if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
                       EarlyDrag drag;
                       drag.press_x = drag.x = event->x;
                       drag.press_y = drag.y = event->y;
                       w->early_drag_ = drag;
                     }
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     if (w->page_listening_) return FALSE;
                     if (w->early_drag_ && !w->early_drag_->released) {
                       w->early_drag_->x = event->x;
                       w->early_drag_->y = event->y;
                     }
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto* w = static_cast<WebWindow*>(self);
                     if (w->page_listening_) return FALSE;
                     if (event->button == 1 && w->early_drag_ && !w->early_drag_->released) {
                       w->early_drag_->x = event->x;
                       w->early_drag_->y = event->y;
                       w->early_drag_->released = true;
                     }
                     return TRUE;
                   }),
                   this);
}

std::optional<EarlyDrag> WebWindow::set_page_listening() {
  page_listening_ = true;
  return std::exchange(early_drag_, std::nullopt);
}

void WebWindow::park() {
  end_warm_up();
  page_listening_ = false;
  picks_windows_ = false;
  early_drag_.reset();
  standby_ = Standby::None;
  pending_ = Pending::Nothing;
  hide();
  set_backdrop(nullptr);
  webkit_web_view_load_uri(view_, "about:blank");
}

void WebWindow::prepare_standby() {
  if (!view_ || standby_ != Standby::None || gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  load_standby();
}

void WebWindow::load_standby() {
  standby_ = Standby::Loading;
  pending_ = Pending::Nothing;
  const std::string url = std::string(kAppOrigin) + "overlay.html?standby";
  webkit_web_view_load_uri(view_, url.c_str());
}

void WebWindow::warm_up_at(int width, int height) {
  warm_width_ = width;
  warm_height_ = height;
}

void WebWindow::end_warm_up() {
  if (!warm_timer_) return;
  g_source_remove(std::exchange(warm_timer_, 0));
  gtk_widget_hide(GTK_WIDGET(window_));
}

void WebWindow::page_painted() {
  if (!warm_timer_) {
    set_native_dim(false);
    return;
  }
  end_warm_up();
  // The same process keeps what the warm-up set up (a fresh one would pay for it again at the
  // first capture); it is renewed after a capture instead.
  load_standby();
}

void WebWindow::renew_standby() {
  if (!view_ || gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  webkit_web_view_terminate_web_process(view_);
  load_standby();  // a load in a view without a process starts one
}

void WebWindow::standby_loaded() {
  if (standby_ != Standby::Loading) return;
  standby_ = Standby::Waiting;
  if (pending_ == Pending::Nothing) {
    const int w = std::exchange(warm_width_, 0), h = std::exchange(warm_height_, 0);
    // Layer-shell surfaces cannot be placed off screen: there the first capture pays instead.
    if (w <= 0 || h <= 0 || wayland::overlay_surfaces_available() || gtk_widget_get_visible(GTK_WIDGET(window_)))
      return;
    gtk_widget_set_size_request(GTK_WIDGET(window_), w, h);
    gtk_window_resize(window_, w, h);
    gtk_window_move(window_, -w - 64, -h - 64);  // off screen: the page still renders its frames
    gtk_widget_show(GTK_WIDGET(window_));  // no keyboard grab: nobody sees or uses it
    // The page draws its overlay look once, so what that look needs (fonts, the shaders of its
    // blur and dim) is set up now; a fresh standby page replaces it afterwards.
    call_standby(false);
    constexpr guint kWarmUpMs = 15000;  // at most; it ends when the page has painted
    warm_timer_ = g_timeout_add(kWarmUpMs, +[](gpointer self) -> gboolean {
      auto* w = static_cast<WebWindow*>(self);
      w->warm_timer_ = 0;
      gtk_widget_hide(GTK_WIDGET(w->window_));
      w->load_standby();
      return G_SOURCE_REMOVE;
    }, this);
    return;
  }
  // The picture went up dimmed while the page loaded: the page's own dim replaces that dim.
  set_native_dim(false);
  call_standby(std::exchange(pending_, Pending::Nothing) == Pending::Begin);
}

void WebWindow::call_standby(bool begin) {
  const std::string look = picks_windows_ ? "{picksWindows: true}" : "{}";
  evaluate(std::string("window.__vorlekOverlay && window.__vorlekOverlay.") + (begin ? "begin(" : "show(") + look + ");");
  if (begin) standby_ = Standby::None;
}

void WebWindow::present(const WindowSpec& props) {
  if (warm_timer_) g_source_remove(std::exchange(warm_timer_, 0));  // shown for real now
  // A waiting page draws its dim in its first frame over the plain picture, so one look goes
  // up: the picture and the page's dim never both dim.
  native_dim_ = standby_ != Standby::Waiting;
  picks_windows_ = props.picks_windows;
  page_listening_ = false;
  early_drag_.reset();
  const int w = static_cast<int>(props.width), h = static_cast<int>(props.height);
  gtk_widget_set_size_request(GTK_WIDGET(window_), w, h);
  gtk_window_resize(window_, w, h);
  if (props.x && props.y) {
    gtk_window_move(window_, static_cast<int>(*props.x), static_cast<int>(*props.y));
    if (overlay_) wayland::place_overlay_surface(window_, static_cast<int>(*props.x), static_cast<int>(*props.y));
  }
  if (props.backdrop.get() != backdrop_source_) set_backdrop(props.backdrop);
  show();
  if (standby_ == Standby::Waiting) call_standby(false);
  else if (standby_ == Standby::Loading && pending_ == Pending::Nothing) pending_ = Pending::Show;
}

void WebWindow::reuse(const WindowSpec& props, const std::string& start_url) {
  const bool presented = gtk_widget_get_visible(GTK_WIDGET(window_)) && props.backdrop.get() == backdrop_source_;
  if (!presented) {
    WindowSpec hidden = props;
    present(hidden);
    if (!props.visible) hide();
  }
  if (standby_ == Standby::Waiting)
    call_standby(true);
  else if (standby_ == Standby::Loading)
    pending_ = Pending::Begin;
  else
    webkit_web_view_load_uri(view_, start_url.c_str());
  if (props.visible) show();
}

void WebWindow::set_native_dim(bool on) {
  if (native_dim_ == on) return;
  native_dim_ = on;
  if (backdrop_area_) gtk_widget_queue_draw(backdrop_area_);
}

void WebWindow::grab_input() {
  if (grabbed_ || grab_retry_) return;
  if (try_grab()) return;
  // The keyboard is usually still held by the global hotkey that opened this overlay (X keeps
  // it until the keys go up) or by another program's menu: ask again until it is free, or
  // Escape would never reach the overlay.
  constexpr guint kRetryMs = 20;
  grab_attempts_ = 0;
  grab_retry_ = g_timeout_add(kRetryMs, [](gpointer data) -> gboolean {
    auto* self = static_cast<WebWindow*>(data);
    constexpr int kAttempts = 150;  // three seconds
    if (self->try_grab() || ++self->grab_attempts_ >= kAttempts) {
      self->grab_retry_ = 0;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, this);
}

bool WebWindow::try_grab() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window_))) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  // owner_events: our own windows still get their events normally; others get none.
  grabbed_ = gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr, nullptr) ==
             GDK_GRAB_SUCCESS;
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return grabbed_;
}

void WebWindow::release_input() {
  if (grab_retry_) {
    g_source_remove(grab_retry_);
    grab_retry_ = 0;
  }
  if (!grabbed_) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk) gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(gdk)));
  grabbed_ = false;
}

}  // namespace vorlek::linux_platform
