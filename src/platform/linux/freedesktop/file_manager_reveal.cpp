/*
 * Opens a folder directly, or asks the file manager over the session bus to select a file.
 * reveal_in_file_manager returns once ShowItems is on its way, so its success does not mean that
 * the file was shown. The answer reaches on_show_items_answer later, through the main context that
 * was the thread's default at the call, so that context must keep running. A failure there opens
 * the folder instead, and a further failure can only be logged.
 */
#include "platform/linux/freedesktop/file_manager_reveal.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "platform/linux/shell/gobject_ptr.h"

namespace vorlek::linux_platform {

namespace {

Status open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    GErrorPtr owned(error);
    return err(fmt::format("papkani ochib bo'lmadi: {}", owned ? owned->message : uri));
  }
  return {};
}

void on_show_items_answer(GObject* bus, GAsyncResult* result, gpointer data) {
  // This callback owns the duplicated URI, which is freed on both the success and the fallback
  // path.
  std::unique_ptr<char, decltype(&g_free)> folder_uri(static_cast<char*>(data), g_free);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  GErrorPtr owned(error);
  if (auto st = open_uri(folder_uri.get()); !st) std::fprintf(stderr, "Vorlek: %s\n", st.error().c_str());
}

}  // namespace

Status reveal_in_file_manager(const std::string& path) {
  auto file = GRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  const GFileType type = g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr);
  // A path that does not exist has an unknown type, so it takes the file route below and leads to
  // its parent folder.
  if (type == G_FILE_TYPE_DIRECTORY) {
    GCharPtr uri(g_file_get_uri(file.get()));
    return open_uri(uri.get());
  }
  auto folder = GRef<GFile>::adopt(g_file_get_parent(file.get()));
  if (!folder) return err(fmt::format("papka topilmadi: {}", path));
  GCharPtr folder_uri(g_file_get_uri(folder.get()));

  GError* error = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    // Taken over only to be freed: without a bus, opening the folder is still a usable result.
    GErrorPtr owned(error);
    return open_uri(folder_uri.get());
  }
  GCharPtr file_uri(g_file_get_uri(file.get()));
  // The "^as" format reads strings up to the closing null and copies them, so this array may go
  // once the call is made.
  const gchar* uris[] = {file_uri.get(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 15000, nullptr, on_show_items_answer,
                         g_strdup(folder_uri.get()));
  return {};
}

}  // namespace vorlek::linux_platform
