#include "platform/linux/wayland/portal_screenshot.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include <gio/gio.h>

#include <fmt/format.h>

#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::wayland {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;
using linux_platform::GRef;

namespace {

constexpr const char* kDesktopPath = "/org/freedesktop/portal/desktop";

struct PortalAnswer {
  bool arrived = false;
  uint32_t code = 2;
  std::string uri;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto* answer = static_cast<PortalAnswer*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &answer->code, &results);
  const gchar* uri = nullptr;
  if (g_variant_lookup(results, "uri", "&s", &uri) && uri) answer->uri = uri;
  g_variant_unref(results);
  answer->arrived = true;
}

// Subscribes to the Response signal of one request object, sent by the portal itself.
class ResponseWatch {
 public:
  ResponseWatch(GDBusConnection* bus, const std::string& bus_name, const std::string& path)
      : bus_(bus), answer_(new PortalAnswer) {
    id_ = g_dbus_connection_signal_subscribe(
        bus, bus_name.c_str(), "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_response, answer_,
        [](gpointer data) { delete static_cast<PortalAnswer*>(data); });
  }
  ~ResponseWatch() { g_dbus_connection_signal_unsubscribe(bus_, id_); }
  ResponseWatch(const ResponseWatch&) = delete;
  ResponseWatch& operator=(const ResponseWatch&) = delete;
  const PortalAnswer& answer() const { return *answer_; }

 private:
  GDBusConnection* bus_;
  PortalAnswer* answer_;  // freed by the subscription's destroy notify
  guint id_ = 0;
};

// A private main context for this thread while the request runs, so the answer never depends
// on (or waits for) the main loop.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

std::string request_token() {
  static std::atomic<uint32_t> counter{0};
  return fmt::format("vorlek{}_{}", static_cast<long>(::getpid()), counter.fetch_add(1));
}

// The object path the portal gives the request: derived from our unique name and the token.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
}

void close_request(GDBusConnection* bus, const std::string& bus_name, const std::string& handle) {
  g_dbus_connection_call(bus, bus_name.c_str(), handle.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

Result<std::vector<uint8_t>> read_portal_file(const std::string& uri) {
  GError* raw = nullptr;
  GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!path) return err(fmt::format("portal rasmi manzili noto'g'ri ({}): {}", uri, error ? error->message : "?"));
  gchar* data = nullptr;
  gsize size = 0;
  raw = nullptr;
  if (!g_file_get_contents(path.get(), &data, &size, &raw)) {
    GErrorPtr read_error(raw);
    return err(fmt::format("portal rasmi o'qilmadi: {}", read_error ? read_error->message : path.get()));
  }
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size);
  g_free(data);
  // Some portal back ends write every picture to one fixed temporary name; leaving the screen
  // there would let it linger for anyone who can read the folder. Files elsewhere (a pictures
  // folder the desktop chose) are the desktop's to keep.
  std::error_code ec;
  const auto folder = std::filesystem::path(path.get()).parent_path();
  if (std::filesystem::equivalent(folder, std::filesystem::path(g_get_tmp_dir()), ec)) {
    std::filesystem::remove(path.get(), ec);
  }
  return bytes;
}

}  // namespace

Status portal_screenshot_present(std::chrono::milliseconds limit, const std::string& bus_name) {
  GError* raw = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr bus_error(raw);
  if (!bus) {
    return err(fmt::format("ekran rasmi portali: sessiya D-Bus'iga ulanib bo'lmadi: {}",
                           bus_error ? bus_error->message : "?"));
  }
  // The interface's version property exists exactly when the portal exports the interface (it
  // does so only with a back end for this desktop); asking starts a portal that is installed.
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), bus_name.c_str(), kDesktopPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.portal.Screenshot", "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(limit.count()), nullptr, &raw);
  GErrorPtr call_error(raw);
  if (!reply) {
    return err(fmt::format(
        "ekran rasmi portali (org.freedesktop.portal.Screenshot) bu sessiyada yo'q — xdg-desktop-portal va "
        "ish stolingizning portal xizmati (masalan xdg-desktop-portal-wlr, -gnome yoki -kde) o'rnatilganini "
        "tekshiring: {}",
        call_error ? call_error->message : "?"));
  }
  g_variant_unref(reply);
  return {};
}

Result<std::vector<uint8_t>> take_portal_screenshot(std::chrono::milliseconds limit, const std::string& bus_name) {
  GError* raw = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr bus_error(raw);
  if (!bus) {
    return err(fmt::format("ekran rasmi portali: sessiya D-Bus'iga ulanib bo'lmadi: {}",
                           bus_error ? bus_error->message : "?"));
  }
  PrivateContext context;
  const std::string token = request_token();
  std::string handle = request_path(bus.get(), token);
  // Subscribed before the call, so an answer sent at once is not missed.
  auto watch = std::make_unique<ResponseWatch>(bus.get(), bus_name, handle);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), bus_name.c_str(), kDesktopPath, "org.freedesktop.portal.Screenshot", "Screenshot",
      g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(limit.count()), nullptr, &raw);
  GErrorPtr call_error(raw);
  if (!reply) {
    return err(fmt::format("ekran rasmi portali (org.freedesktop.portal.Screenshot) ishlamadi: {}",
                           call_error ? call_error->message : "?"));
  }
  const gchar* returned = nullptr;
  g_variant_get(reply, "(&o)", &returned);
  if (returned && handle != returned) {
    // An older portal names the request itself.
    handle = returned;
    watch = std::make_unique<ResponseWatch>(bus.get(), bus_name, handle);
  }
  g_variant_unref(reply);

  bool timed_out = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      timer, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; },
      &timed_out, nullptr);
  g_source_attach(timer, context.get());
  while (!watch->answer().arrived && !timed_out) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);

  const PortalAnswer answer = watch->answer();
  watch.reset();
  if (!answer.arrived) {
    close_request(bus.get(), bus_name, handle);
    return err(fmt::format("ekran rasmi portali {} ms ichida javob bermadi", limit.count()));
  }
  if (answer.code != 0) {
    return err(answer.code == 1 ? std::string("ekran rasmi portali so'rovni bekor qildi")
                                : fmt::format("ekran rasmi portali rad etdi (javob {})", answer.code));
  }
  if (answer.uri.empty()) return err("ekran rasmi portali rasm manzilini bermadi");
  return read_portal_file(answer.uri);
}

}  // namespace vorlek::wayland
