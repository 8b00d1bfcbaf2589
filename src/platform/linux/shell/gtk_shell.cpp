#include "platform/linux/shell/gtk_shell.h"

#include <malloc.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/linux/shell/main_thread.h"
#include "platform/linux/freedesktop/xdg_paths.h"

namespace vorlek::linux_platform {

// After a capture ends: how long a follow-up capture keeps the overlay's web process.
constexpr guint kOverlayRenewMs = 2500;

GtkShell::GtkShell(GtkApplication* application, bool sandboxed) : application_(application) {
  // WebKit's system-memory monitor in this process reads /proc/meminfo every second, forever:
  // an idle program would never be idle. The web processes still check their own size (below).
  // Set before the first web process starts, while no other thread reads the environment.
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
  // One web context for every window: one storage folder (localStorage is shared and survives
  // restarts) and one registration of the app scheme.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", web_data_dir().c_str(), "base-cache-directory", web_cache_dir().c_str(), nullptr);
  // Past a modest limit WebKit frees its caches and collects garbage, so a page that grew (the
  // history page, say) shrinks back. Each check reads the web process's whole /proc smaps, which
  // costs real CPU: checked rarely, an idle program stays idle. A capture's overlay page, the one
  // that grows by hundreds of megabytes, does not rely on this: its process ends with the capture.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 160);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.75);  // before the lower one
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 60.0);
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Web processes run in WebKit's sandbox (bubblewrap): a page that went wrong reaches no files.
  // Its D-Bus proxy needs the session bus; without one WebKit would abort instead.
  webkit_web_context_set_sandbox_enabled(context_, sandboxed);
  routes_.label_of = [this](WebKitWebView* view) -> std::string {
    for (auto& [label, w] : windows_)
      if (w->view() == view) return label;
    return "";
  };
  routes_.trusts_call = [this](WebKitWebView* view, const std::string& body) {
    for (auto& [label, w] : windows_)
      if (w->view() == view) return w->trusts_call(body);
    return false;
  };
  register_app_scheme(context_, &routes_);
  hooks_.on_close_request = [this](const std::string& label) {
    auto it = hide_on_close_.find(label);
    return it != hide_on_close_.end() && it->second;
  };
  hooks_.on_closed_by_user = [this](const std::string& label) {
    // Not inside the window's own signal: closing destroys it.
    post_to_main_loop([this, label] {
      if (close(label).ok() && window_closed_) window_closed_(label);
    });
  };
  hooks_.on_destroyed = [this](const std::string& label) {
    post_to_main_loop([this, label] {
      auto it = windows_.find(label);
      if (it == windows_.end() || !it->second->destroyed()) {
        if (auto parked = parked_overlays_.find(label); parked != parked_overlays_.end() && parked->second->destroyed())
          parked_overlays_.erase(parked);
        return;
      }
      windows_.erase(it);
      hide_on_close_.erase(label);
      if (window_closed_) window_closed_(label);
    });
  };
  hooks_.on_focus_change = [this](const std::string& label, bool focused) {
    (void)emit_to(label, "vorlek-shell://focus-changed", focused ? "true" : "false");
  };
}

GtkShell::~GtkShell() {
  if (overlay_standby_timer_) g_source_remove(overlay_standby_timer_);
  if (overlay_renew_timer_) g_source_remove(overlay_renew_timer_);
  close_all();
  if (context_) g_object_unref(context_);
}

void GtkShell::set_message_handler(
    std::function<void(const std::string&, std::string, std::function<void(const std::string&)>)> handler) {
  hooks_.on_message = handler;
  routes_.on_invoke = std::move(handler);
}

void GtkShell::set_picture_drop_handler(
    std::function<void(const std::string& label, const std::string& path)> handler) {
  hooks_.on_picture_dropped = std::move(handler);
}

void GtkShell::set_window_closed_handler(std::function<void(const std::string& label)> handler) {
  window_closed_ = std::move(handler);
}

void GtkShell::set_capture_file_lookup(std::function<std::optional<std::string>(const std::string&)> lookup) {
  routes_.capture_file = std::move(lookup);
}

WebWindow* GtkShell::find(const std::string& label) {
  auto it = windows_.find(label);
  // A destroyed window waits to be dropped: for every caller it is gone already.
  return it == windows_.end() || it->second->destroyed() ? nullptr : it->second.get();
}

Status GtkShell::with_window(const std::string& label, const std::function<void(WebWindow&)>& op) {
  return run_on_main([&]() -> Status {
    WebWindow* w = find(label);
    if (!w) return err(fmt::format("oyna topilmadi: {}", label));
    op(*w);
    return {};
  });
}

Status GtkShell::create_window(const WindowSpec& props) {
  if (quitting_) return err("hodisalar sikli tugagan");
  return run_on_main([&]() -> Status {
    if (find(props.label)) return err(fmt::format("a window with label `{}` already exists", props.label));
    const std::string url = std::string(kAppOrigin) + props.page;
    if (dismissed_presentations_.erase(props.label)) return err("olish bekor qilindi");
    if (auto parked = parked_overlays_.find(props.label); parked != parked_overlays_.end()) {
      auto window = std::move(parked->second);
      parked_overlays_.erase(parked);
      window->reuse(props, url);
      windows_[props.label] = std::move(window);
      return {};
    }
    WebKitWebView* related = related_view_for(props.label);
    auto window = std::make_unique<WebWindow>(props, context_, related, hooks_, url);
    gtk_window_set_application(window->window(), application_);
    windows_[props.label] = std::move(window);
    return {};
  });
}

bool GtkShell::exists(const std::string& label) {
  return run_on_main([&] { return find(label) != nullptr; });
}

std::vector<std::string> GtkShell::labels() {
  return run_on_main([&] {
    std::vector<std::string> out;
    for (auto& [label, w] : windows_) out.push_back(label);
    return out;
  });
}

Status GtkShell::show(const std::string& label) {
  return with_window(label, [](WebWindow& w) { w.show(); });
}

Status GtkShell::hide(const std::string& label) {
  return with_window(label, [](WebWindow& w) { w.hide(); });
}

Status GtkShell::begin_move_drag(const std::string& label, double x, double y) {
  return with_window(label, [&](WebWindow& w) { w.begin_move_drag(x, y); });
}

Status GtkShell::unminimize(const std::string& label) {
  return with_window(label, [](WebWindow& w) { gtk_window_deiconify(w.window()); });
}

Status GtkShell::focus(const std::string& label) {
  return with_window(label, [](WebWindow& w) { w.focus(); });
}

Status GtkShell::close(const std::string& label) {
  return run_on_main([&]() -> Status {
    auto it = windows_.find(label);
    if (it == windows_.end()) return err(fmt::format("oyna topilmadi: {}", label));
    auto window = std::move(it->second);
    windows_.erase(it);
    hide_on_close_.erase(label);
    if (window->is_overlay()) {
      window->park();  // resident: the next capture shows it without building a web view
      parked_overlays_[label] = std::move(window);
      schedule_overlay_standby();
    }
    return {};
  });
}

void GtkShell::schedule_overlay_standby() {
  // Not at once: the quick-copy answer and the closing windows come first. The page is loaded
  // in the same web process: a fresh process per capture saved memory but made a capture that
  // soon followed the last one wait for a new process and its first frame (seconds here). A
  // capture that starts before this runs simply loads its page itself.
  if (overlay_standby_timer_) g_source_remove(overlay_standby_timer_);
  overlay_standby_timer_ = g_timeout_add(
      300,
      +[](gpointer self) -> gboolean {
        auto* shell = static_cast<GtkShell*>(self);
        shell->overlay_standby_timer_ = 0;
        for (auto& [label, w] : shell->parked_overlays_) w->prepare_standby();
        // The capture's pictures were freed on other threads' heaps; hand those pages back.
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      this);
  // A capture that follows soon finds the page waiting in the same process; once the program
  // has been idle a while, that process, grown by the capture, makes way for a fresh one.
  if (overlay_renew_timer_) g_source_remove(overlay_renew_timer_);
  overlay_renew_timer_ = g_timeout_add(
      kOverlayRenewMs,
      +[](gpointer self) -> gboolean {
        auto* shell = static_cast<GtkShell*>(self);
        shell->overlay_renew_timer_ = 0;
        for (auto& [label, w] : shell->parked_overlays_) w->renew_standby();
        return G_SOURCE_REMOVE;
      },
      this);
}

Result<bool> GtkShell::is_visible(const std::string& label) {
  return run_on_main([&]() -> Result<bool> {
    WebWindow* w = find(label);
    if (!w) return err(fmt::format("oyna topilmadi: {}", label));
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window())));
  });
}

Status GtkShell::set_size(const std::string& label, double width, double height) {
  return with_window(label, [&](WebWindow& w) {
    gtk_window_resize(w.window(), static_cast<int>(width), static_cast<int>(height));
  });
}

Status GtkShell::set_position(const std::string& label, double x, double y) {
  return with_window(label, [&](WebWindow& w) { gtk_window_move(w.window(), static_cast<int>(x), static_cast<int>(y)); });
}

Status GtkShell::center(const std::string& label) {
  return with_window(label, [](WebWindow& w) {
    // Centre on the monitor the window is on, using the size just requested.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window()));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window()));
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(w.window(), &width, &height);
    gtk_window_move(w.window(), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
}

Status GtkShell::set_hide_on_close(const std::string& label) {
  return run_on_main([&]() -> Status {
    if (!find(label)) return err(fmt::format("oyna topilmadi: {}", label));
    hide_on_close_[label] = true;
    return {};
  });
}

Status GtkShell::post_to_main(std::function<void()> task) {
  if (quitting_) return err("hodisalar sikli tugagan");
  if (!post_to_main_loop(std::move(task))) return err("hodisalar sikli tugagan");
  return {};
}

void GtkShell::exit(int status) {
  exit_status_ = status;
  quitting_ = true;
  post_to_main_loop([this] { g_application_quit(G_APPLICATION(application_)); });
}

void GtkShell::restart() {
  restart_requested_ = true;
  exit(0);
}

std::string GtkShell::event_script(const std::string& event, const std::string& payload_json) {
  // The name is quoted as a JSON string; the payload is JSON, which is a JavaScript expression.
  return fmt::format("window.__vorlekEmit && window.__vorlekEmit({}, {});", nlohmann::json(event).dump(), payload_json);
}

Status GtkShell::emit(const std::string& event, const std::string& payload_json) {
  if (!post_to_main_loop([this, script = event_script(event, payload_json)] {
        for (auto& [label, w] : windows_) w->evaluate(script);
      }))
    return err("hodisalar sikli tugagan");
  return {};
}

Status GtkShell::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
  if (!post_to_main_loop([this, label, script = event_script(event, payload_json)] {
        if (WebWindow* w = find(label)) w->evaluate(script);
      }))
    return err("hodisalar sikli tugagan");
  return {};
}

void GtkShell::close_all() {
  run_on_main([this] {
    windows_.clear();
    parked_overlays_.clear();
    return 0;
  });
}

std::string GtkShell::page_of(const std::string& label) {
  WebWindow* w = find(label);
  const char* uri = w ? webkit_web_view_get_uri(w->view()) : nullptr;
  const std::string origin = kAppOrigin;
  if (!uri || std::string(uri).compare(0, origin.size(), origin) != 0) return "";
  std::string page = std::string(uri).substr(origin.size());
  page = page.substr(0, page.find_first_of("?#"));
  return page.empty() ? "index.html" : page;
}

WebKitWebView* GtkShell::view_of(const std::string& label) {
  WebWindow* w = find(label);
  return w ? w->view() : nullptr;
}

WebKitWebView* GtkShell::related_view_for(const std::string& label) {
  // Views share a web process to save memory, but composited views (overlays) and plain ones
  // must not share one: overlays share among themselves, every other window with the main one.
  if (label.rfind("overlay-", 0) == 0) {
    for (auto& [l, w] : parked_overlays_)
      if (l != label) return w->view();
    for (auto& [l, w] : windows_)
      if (w->is_overlay() && l != label) return w->view();
    return nullptr;
  }
  // The editor holds a whole picture and its canvases: its own process keeps a crash or its
  // memory away from the main window. A pin's view made beside the (hidden) main view crashed
  // the main window's web process, so each pin has its own too.
  if (label == "editor" || label.rfind("pin-", 0) == 0) return nullptr;
  WebWindow* main = find("main");
  return main && label != "main" ? main->view() : nullptr;
}

WebWindow* GtkShell::parked_overlay(const std::string& label) {
  if (auto it = parked_overlays_.find(label); it != parked_overlays_.end()) return it->second.get();
  WindowSpec props;
  props.label = label;
  props.title = "Vorlek";
  props.page = "overlay.html";
  props.decorations = false;
  props.resizable = false;
  props.always_on_top = true;
  props.shadow = false;
  props.visible = false;
  auto window = std::make_unique<WebWindow>(props, context_, related_view_for(label), hooks_, "about:blank");
  gtk_window_set_application(window->window(), application_);
  window->prepare_standby();  // its page loads in standby
  return (parked_overlays_[label] = std::move(window)).get();
}

void GtkShell::prepare_overlays(std::vector<std::pair<int, int>> sizes) {
  post_to_main_loop([this, sizes = std::move(sizes)] {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const std::string label = "overlay-" + std::to_string(i);
      if (find(label) || parked_overlays_.contains(label)) continue;  // a capture was quicker
      parked_overlay(label)->warm_up_at(sizes[i].first, sizes[i].second);
    }
  });
}

Status GtkShell::overlay_standby(const std::string& label) {
  return run_on_main([&]() -> Status {
    // Still parked, or already taken by a capture that came before the page had loaded.
    WebWindow* w = nullptr;
    if (auto it = parked_overlays_.find(label); it != parked_overlays_.end()) w = it->second.get();
    if (!w) w = find(label);
    if (!w || !w->is_overlay()) return err(fmt::format("oyna topilmadi: {}", label));
    w->standby_loaded();
    return {};
  });
}

void GtkShell::present_backdrop(const WindowSpec& props) {
  post_to_main_loop([this, props] {
    if (find(props.label)) return;  // an overlay of an earlier capture still holds the label
    dismissed_presentations_.erase(props.label);
    parked_overlay(props.label)->present(props);
  });
}

void GtkShell::set_early_escape_handler(std::function<void(const std::string& label)> handler) {
  hooks_.on_early_escape = [this, handler = std::move(handler)](const std::string& label) {
    // The capture may still be saving its pictures, its overlay windows not made yet: closing
    // windows would miss these, so the frozen pictures go now and their windows are refused.
    for (auto& [l, w] : parked_overlays_) {
      if (!gtk_widget_get_visible(GTK_WIDGET(w->window()))) continue;
      w->park();
      dismissed_presentations_.insert(l);
    }
    schedule_overlay_standby();
    handler(label);
  };
}

void GtkShell::withdraw_backdrop(const std::string& label) {
  post_to_main_loop([this, label] {
    if (auto it = parked_overlays_.find(label); it != parked_overlays_.end()) it->second->park();
    schedule_overlay_standby();
  });
}

Status GtkShell::overlay_ready(const std::string& label) {
  return run_on_main([&]() -> Status {
    WebWindow* w = find(label);
    if (!w)
      if (auto it = parked_overlays_.find(label); it != parked_overlays_.end()) w = it->second.get();
    if (!w) return err(fmt::format("oyna topilmadi: {}", label));
    w->page_painted();
    return {};
  });
}

Result<std::optional<EarlyDrag>> GtkShell::overlay_listening(const std::string& label) {
  std::optional<EarlyDrag> drag;
  if (auto st = with_window(label, [&drag](WebWindow& w) { drag = w.set_page_listening(); }); !st) return err(st.error());
  return drag;
}

}  // namespace vorlek::linux_platform
