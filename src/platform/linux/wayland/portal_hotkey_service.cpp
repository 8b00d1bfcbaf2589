/*
 * Binds global hotkeys through one session of the desktop portal and calls their handlers when the
 * portal signals a press or release. A registration closes the previous session, checks that the
 * interface answers, turns accelerators into triggers, creates a session, subscribes to its
 * signals and then sends the binding request. Handlers are stored for the shortcuts the portal
 * confirms, and the signal callback looks them up by id. Session path, signal watches and handlers
 * are shared state that close_session resets together.
 */
#include "platform/linux/wayland/portal_hotkey_service.h"

#include <set>
#include <utility>

#include <gio/gio.h>

#include <fmt/format.h>

#include "platform/linux/shell/gobject_ptr.h"
#include "platform/linux/wayland/portal_request.h"
#include "platform/linux/wayland/xdg_shortcut_text.h"

namespace vorlek::wayland {

using linux_platform::GErrorPtr;

namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kDesktopPath = "/org/freedesktop/portal/desktop";

std::vector<Status> all_failed(size_t count, const std::string& reason) { return std::vector<Status>(count, err(reason)); }

// The portal is there and has the interface: its version property answers.
Status shortcuts_interface_present(GDBusConnection* bus, const std::string& bus_name, std::chrono::milliseconds limit) {
  GError* raw = nullptr;
  // The version itself is not looked at; a reply of the right type is enough. A missing portal or
  // interface comes back as an error.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, bus_name.c_str(), kDesktopPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      static_cast<int>(limit.count()), nullptr, &raw);
  GErrorPtr error(raw);
  if (!reply) return err(error ? error->message : "no answer");
  g_variant_unref(reply);
  return {};
}

// The ids of the shortcuts a BindShortcuts response says were bound.
std::set<std::string> bound_ids(GVariant* results) {
  std::set<std::string> ids;
  // A missing list, or one of another type, yields an empty set, so the caller reports the offered
  // shortcuts as not bound.
  GVariant* shortcuts = results ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")) : nullptr;
  if (!shortcuts) return ids;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const gchar* id = nullptr;
  GVariant* properties = nullptr;
  // The id is borrowed from the list and copied into the set, while the properties arrive with a
  // reference of their own that must be dropped in each round.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    ids.insert(id);
    g_variant_unref(properties);
  }
  g_variant_unref(shortcuts);
  return ids;
}

std::string refusal_reason(uint32_t code) {
  return fmt::format("tizim global hotkeylarni bog'lashga ruxsat bermadi (portal javobi {}). {}", code,
                     kBindCommandsReason);
}

}  // namespace

PortalHotkeyService::PortalHotkeyService() = default;

PortalHotkeyService::PortalHotkeyService(GDBusConnection* bus, Options options)
    : bus_(bus ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr), options_(std::move(options)) {}

PortalHotkeyService::~PortalHotkeyService() {
  // Has to run before the bus reference goes: it unsubscribes callbacks that hold a bare pointer
  // to this object and sends the Close call.
  close_session();
  if (bus_) g_object_unref(bus_);
}

Status PortalHotkeyService::ensure_bus() {
  if (bus_) return {};
  GError* raw = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  GErrorPtr error(raw);
  if (!bus_) return err(fmt::format("sessiya D-Bus'iga ulanib bo'lmadi: {}", error ? error->message : "?"));
  return {};
}

// A batch of one, so it also replaces whatever was registered before. The accelerator doubles as
// the description, and front() is valid because one binding gives one status.
Status PortalHotkeyService::register_hotkey(const std::string& accelerator, Handler handler) {
  std::vector<Binding> one;
  one.push_back({"hotkey", accelerator, accelerator, std::move(handler)});
  return register_hotkeys(std::move(one)).front();
}

// Replaces the whole set of hotkeys and returns one status per binding, in the same order. With an
// accelerator that cannot be converted, one the portal binds and one it leaves out, the result is
// error, success, error, and just the second handler is stored.
std::vector<Status> PortalHotkeyService::register_hotkeys(std::vector<Binding> bindings) {
  close_session();
  if (bindings.empty()) return {};
  if (auto st = ensure_bus(); !st) return all_failed(bindings.size(), fmt::format("{}. {}", st.error(), kBindCommandsReason));
  if (!shortcuts_interface_present(bus_, options_.bus_name, options_.limit)) {
    return all_failed(bindings.size(), kBindCommandsReason);
  }

  // Statuses start as success. Later steps overwrite those still successful, so a conversion error
  // keeps its own text.
  std::vector<Status> results(bindings.size());
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  size_t offered = 0;
  for (size_t i = 0; i < bindings.size(); ++i) {
    auto trigger = xdg_shortcut_trigger(bindings[i].accelerator);
    if (!trigger) {
      results[i] = err(trigger.error());
      continue;
    }
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(bindings[i].description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger->c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", bindings[i].id.c_str(), &properties);
    ++offered;
  }
  // Sinking the floating reference gives this function its own hold on the list: the request
  // parameters take another one, and the early returns below still free it.
  GVariant* shortcut_list = g_variant_ref_sink(g_variant_builder_end(&shortcuts));
  VariantPtr shortcut_list_owner(shortcut_list);
  // No accelerator could be converted. The statuses already say why, and no session needs to be
  // opened.
  if (offered == 0) return results;

  auto session = create_session();
  if (!session) {
    for (size_t i = 0; i < bindings.size(); ++i) {
      if (results[i]) results[i] = err(session.error());
    }
    return results;
  }
  // Stored before binding, because the parameter builder below reads it and close_session needs it
  // to close the session if binding fails.
  session_ = *session;
  // Subscribed outside run_portal_request, so these signals go to the caller's context and not to
  // the private one that exists just for the request. They are handled once the caller's loop runs
  // again, after the handlers below are stored.
  watch_session_signals();

  PortalCall bind{options_.bus_name, kShortcutsInterface, "BindShortcuts",
                  [&](const std::string& token) {
                    GVariantBuilder options;
                    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
                    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
                    return g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), shortcut_list, "", &options);
                  },
                  options_.limit};
  auto response = run_portal_request(bus_, bind);
  std::string failure;
  std::set<std::string> bound;
  if (!response) {
    failure = fmt::format("global hotkeylar portali xato berdi: {}. {}", response.error(), kBindCommandsReason);
  } else if (response->code != 0) {
    failure = refusal_reason(response->code);
  } else {
    bound = bound_ids(response->results.get());
  }
  // A failure of the request applies to the bindings that were offered; otherwise a binding
  // succeeds when its id is among those the portal returned.
  for (size_t i = 0; i < bindings.size(); ++i) {
    if (!results[i]) continue;
    if (!failure.empty()) {
      results[i] = err(failure);
    } else if (!bound.count(bindings[i].id)) {
      results[i] = err(fmt::format("tizim bu hotkeyni bog'lamadi. {}", kBindCommandsReason));
    } else {
      handlers_[bindings[i].id] = std::move(bindings[i].handler);
    }
  }
  // Nothing was bound, so the session and its signal watches would serve no purpose.
  if (handlers_.empty()) close_session();
  return results;
}

Status PortalHotkeyService::unregister_all() {
  close_session();
  return {};
}

Result<std::string> PortalHotkeyService::create_session() {
  // Names the session, and is separate from the handle token that run_portal_request passes in to
  // name the request.
  const std::string session_token = portal_token();
  PortalCall create{options_.bus_name, kShortcutsInterface, "CreateSession",
                    [&](const std::string& token) {
                      GVariantBuilder options;
                      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
                      g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
                      g_variant_builder_add(&options, "{sv}", "session_handle_token",
                                            g_variant_new_string(session_token.c_str()));
                      return g_variant_new("(a{sv})", &options);
                    },
                    options_.limit};
  auto response = run_portal_request(bus_, create);
  if (!response) return err(fmt::format("global hotkeylar portali xato berdi: {}. {}", response.error(), kBindCommandsReason));
  if (response->code != 0) return err(refusal_reason(response->code));
  // The handle is documented as a string holding an object path; accept either type.
  GVariant* handle = g_variant_lookup_value(response->results.get(), "session_handle", nullptr);
  std::string path;
  if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                 g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
    path = g_variant_get_string(handle, nullptr);
  }
  if (handle) g_variant_unref(handle);
  // The path is later sent as an object path and used as a call target, both of which need valid
  // syntax.
  if (path.empty() || !g_variant_is_object_path(path.c_str())) {
    return err(fmt::format("global hotkeylar portali sessiya bermadi. {}", kBindCommandsReason));
  }
  return path;
}

void PortalHotkeyService::watch_session_signals() {
  // The match does not narrow by session, so on_shortcut_signal compares the session itself. The
  // callback gets this object without a reference, which is why the watch must be removed before
  // the object goes.
  activated_watch_ = g_dbus_connection_signal_subscribe(bus_, options_.bus_name.c_str(), kShortcutsInterface,
                                                        "Activated", kDesktopPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                        on_shortcut_signal, this, nullptr);
  deactivated_watch_ = g_dbus_connection_signal_subscribe(
      bus_, options_.bus_name.c_str(), kShortcutsInterface, "Deactivated", kDesktopPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut_signal, this, nullptr);
}

void PortalHotkeyService::on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*,
                                             const char* signal, GVariant* parameters, void* data) {
  auto* self = static_cast<PortalHotkeyService*>(data);
  // Unpacking with a format that does not fit the value is an error in GLib, so other shapes are
  // dropped first. The strings taken below are borrowed from the parameters.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (self->session_ != session) return;  // a session of ours closed since
  auto it = self->handlers_.find(id);
  if (it == self->handlers_.end()) return;
  // A copy: the handler may change the registrations.
  Handler handler = it->second;
  // The object is not touched after this call, so the handler may register or unregister hotkeys,
  // which clears the map the entry came from.
  handler(std::string_view(signal) == "Activated" ? KeyState::Pressed : KeyState::Released);
}

// May be called repeatedly and before a bus exists: without a session the watch ids are zero and
// the path is empty, so the bus is not used. An error from Close is dropped and the path cleared
// regardless, so a portal that has gone away cannot block a new registration.
void PortalHotkeyService::close_session() {
  handlers_.clear();
  if (activated_watch_) g_dbus_connection_signal_unsubscribe(bus_, activated_watch_);
  if (deactivated_watch_) g_dbus_connection_signal_unsubscribe(bus_, deactivated_watch_);
  activated_watch_ = deactivated_watch_ = 0;
  if (session_.empty()) return;
  // Waited for (briefly), so the desktop has dropped the shortcuts before new ones are bound.
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus_, options_.bus_name.c_str(), session_.c_str(),
                                                "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
  GErrorPtr ignored(raw);
  if (reply) g_variant_unref(reply);
  session_.clear();
}

}  // namespace vorlek::wayland
