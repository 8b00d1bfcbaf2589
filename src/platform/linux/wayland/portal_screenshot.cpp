/*
 * Asks the desktop portal for a picture and hands back the bytes of the file it wrote.
 * take_portal_screenshot opens the session bus, describes the call and lets run_portal_request
 * carry it out; the answer holds a URI, which read_portal_file turns into a path and loads.
 * portal_screenshot_present is a separate probe that reads one property instead. Failures come
 * back as error results whose text tells the stage that went wrong.
 */
#include "platform/linux/wayland/portal_screenshot.h"

#include <filesystem>

#include <gio/gio.h>

#include <fmt/format.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/wayland/portal_request.h"

namespace vorlek::wayland {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;
using linux_platform::GRef;

namespace {

constexpr const char* kDesktopPath = "/org/freedesktop/portal/desktop";

Result<std::vector<uint8_t>> read_portal_file(const std::string& uri) {
  GError* raw = nullptr;
  GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, &raw));
  // Takes ownership at once, so the GError is freed on every return; it is null when the
  // conversion worked.
  GErrorPtr error(raw);
  if (!path) return err(fmt::format("portal rasmi manzili noto'g'ri ({}): {}", uri, error ? error->message : "?"));
  gchar* data = nullptr;
  gsize size = 0;
  raw = nullptr;
  if (!g_file_get_contents(path.get(), &data, &size, &raw)) {
    GErrorPtr read_error(raw);
    return err(fmt::format("portal rasmi o'qilmadi: {}", read_error ? read_error->message : path.get()));
  }
  // Copied because the buffer is GLib's and has to go back through g_free. An empty file gives an
  // empty vector, not an error.
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size);
  g_free(data);
  // Some portal back ends write every picture to one fixed temporary name; leaving the screen
  // there would let it linger for anyone who can read the folder. Files elsewhere (a pictures
  // folder the desktop chose) are the desktop's to keep.
  std::error_code ec;
  const auto folder = std::filesystem::path(path.get()).parent_path();
  // The folders are compared by file identity, so a symlinked or differently spelled temporary
  // path still matches. Just the direct parent counts: with /tmp as the temporary folder,
  // /tmp/shots/a.png stays. With ec passed, a failed comparison gives false and a failed removal
  // is ignored, as the bytes are already in memory.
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
  // The call consumes the floating arguments, while the reply is owned here, hence the unref
  // below. The version itself is not looked at; getting a reply is the proof.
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
  // The arguments are built in a callback because handle_token is known only once a token is
  // passed in.
  PortalCall call{bus_name, "org.freedesktop.portal.Screenshot", "Screenshot",
                  [](const std::string& token) {
                    GVariantBuilder options;
                    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
                    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
                    g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
                    // Building the tuple consumes the builder, so options needs no clearing of its
                    // own.
                    return g_variant_new("(sa{sv})", "", &options);
                  },
                  limit};
  auto answer = run_portal_request(bus.get(), call);
  if (!answer) return err(fmt::format("ekran rasmi portali ishlamadi: {}", answer.error()));
  // Zero is success; 1 is reported as a cancelled request and other codes, such as 2, as a refusal
  // with the number in the text.
  if (answer->code != 0) {
    return err(answer->code == 1 ? std::string("ekran rasmi portali so'rovni bekor qildi")
                                 : fmt::format("ekran rasmi portali rad etdi (javob {})", answer->code));
  }
  const gchar* uri = nullptr;
  // "&s" borrows the string from the results, so uri is valid only as long as answer lives. A
  // missing, wrongly typed or empty uri ends here.
  if (!answer->results || !g_variant_lookup(answer->results.get(), "uri", "&s", &uri) || !uri || !*uri)
    return err("ekran rasmi portali rasm manzilini bermadi");
  return read_portal_file(uri);
}

}  // namespace vorlek::wayland
