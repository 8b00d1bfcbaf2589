/*
 * Puts the program's icon in the desktop tray and moves it between a StatusNotifier item on the
 * session bus and an XEmbed icon. build() exports the item and its D-Bus menu, picks what to show
 * at once, then starts a watch on the watcher's name; from there the watch callbacks register the
 * item or bring the fallback back. Both forms share props_ and on_menu_item_, so a click ends in
 * the same callbacks whichever is shown, and form_ records the current one.
 */
#include "platform/linux/shell/linux_tray.h"

#include <cstdio>

#include "core/product.h"

namespace vorlek::linux_platform {

namespace {

constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
constexpr int kBusQueryTimeoutMs = 2000;

// Blocks for up to kBusQueryTimeoutMs. A failed or timed-out query counts as "no owner", so the
// caller goes on to the fallback.
bool name_has_owner(GDBusConnection* bus, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusQueryTimeoutMs,
                                                nullptr, &error);
  GErrorPtr owned(error);
  if (!reply) return false;
  gboolean has_owner = FALSE;
  g_variant_get(reply, "(b)", &has_owner);
  g_variant_unref(reply);
  return has_owner;
}

bool have_display() { return gdk_display_get_default() != nullptr; }


void report(const std::string& text) { std::fprintf(stderr, "tray xato: %s\n", text.c_str()); }

}  // namespace

LinuxTray::LinuxTray(GDBusConnection* session_bus) : bus_(GRef<GDBusConnection>::ref(session_bus)) {}

LinuxTray::~LinuxTray() {
  // The watch goes first, since its callbacks use item_ and the icon. The status icon goes before
  // the popup menu whose pointer it was given.
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  status_icon_.reset();
  popup_menu_.reset();
  item_.reset();
  dbus_menu_.reset();
}

Status LinuxTray::build(TraySpec props) {
  if (built_) return err("tray: already built");
  const RgbaImage& icon = props.icon;
  // Four bytes per pixel: a 32x32 icon must hold exactly 4096. Widening to size_t first keeps the
  // product from wrapping in 32 bits.
  if (icon.pixels.size() != size_t{icon.width} * icon.height * 4) {
    return err("tray: icon of " + std::to_string(icon.width) + "x" + std::to_string(icon.height) + " has " +
               std::to_string(icon.pixels.size()) + " bytes");
  }
  props_ = std::move(props);
  // The menus get a pointer to this member, so it has to stay in place as long as they exist.
  on_menu_item_ = [this](const std::string& id) {
    if (props_.on_menu_item) props_.on_menu_item(id);
  };

  std::string item_failure;
  if (bus_) {
    dbus_menu_ = std::make_unique<DbusTrayMenu>(kMenuPath, props_.items, &on_menu_item_);
    StatusNotifierLook look{kAppId, kProductName, props_.tooltip, props_.icon, kMenuPath};
    StatusNotifierHandlers handlers;
    handlers.on_activate = [this] {
      if (props_.on_activate) props_.on_activate();
    };
    handlers.on_context_menu = [this](int x, int y) {
      if (TrayPopupMenu* menu = ensure_popup_menu()) menu->popup_at(x, y);
    };
    item_ = std::make_unique<StatusNotifierItem>(bus_.get(), std::move(look), std::move(handlers));
    // A failed export is not fatal: the item and its menu are dropped, the reason is kept for the
    // final message, and the status icon is tried instead.
    if (auto st = item_->export_object(); !st) {
      item_failure = st.error();
      item_.reset();
      dbus_menu_.reset();
    }
  }

  // With a watcher present the item registers from the name watch below; showing the fallback
  // meanwhile would only flash it.
  const bool watcher_present = item_ && name_has_owner(bus_.get(), kStatusNotifierWatcherName);
  if (!watcher_present && item_ && have_display() && !xembed_tray_possible()) {
    // A Wayland desktop without a tray host (yet): the item registers when one appears, and
    // meanwhile launching the program again brings its main window back.
    report("no StatusNotifier host on the session bus yet; the icon appears when one starts");
  } else if (!watcher_present && !show_status_icon()) {
    std::string text = "tray: no StatusNotifier host on the session bus and no display for a tray icon";
    if (!bus_) text = "tray: no session bus and no display for a tray icon";
    if (!item_failure.empty()) text += " (" + item_failure + ")";
    // built_ is still false here, so build() may be called again after this failure.
    item_.reset();
    dbus_menu_.reset();
    return err(text);
  }

  if (item_) {
    // GLib also reports the name's state once at the start, so a watcher that is already running
    // leads to registration too. The callbacks may use item_ unchecked because the watch exists
    // only with it.
    watcher_watch_ = g_bus_watch_name_on_connection(
        bus_.get(), kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, gpointer self) {
          static_cast<LinuxTray*>(self)->on_watcher_appeared();
        },
        [](GDBusConnection*, const char*, gpointer self) { static_cast<LinuxTray*>(self)->on_watcher_vanished(); },
        this, nullptr);
  }
  built_ = true;
  return {};
}

void LinuxTray::flush() {
  if (!bus_) return;
  GError* error = nullptr;
  g_dbus_connection_flush_sync(bus_.get(), nullptr, &error);
  GErrorPtr owned(error);
}

void LinuxTray::on_watcher_appeared() {
  // Both appearing and vanishing advance the round. If a watcher appears (1) and vanishes (2)
  // before answering, the answer for 1 no longer matches and cannot hide the fallback.
  const unsigned round = ++registration_round_;
  item_->register_with_watcher([this, round](Status st) {
    if (round != registration_round_) return;
    if (st) {
      form_ = TrayForm::StatusNotifier;
      hide_status_icon();
      return;
    }
    report(st.error());
    // A fallback already on show stays; otherwise it is tried now, and form_ becomes None only if
    // that fails.
    if (form_ != TrayForm::StatusIcon && !show_status_icon()) form_ = TrayForm::None;
  });
}

void LinuxTray::on_watcher_vanished() {
  ++registration_round_;
  if (form_ == TrayForm::StatusIcon) return;
  if (!show_status_icon()) {
    // Only a host that was there can go away (the watch also reports one missing from the start).
    if (form_ == TrayForm::StatusNotifier) report("the StatusNotifier host went away and there is no display for a tray icon");
    form_ = TrayForm::None;
  }
}

bool LinuxTray::show_status_icon() {
  if (!xembed_tray_possible()) return false;
  if (!status_icon_) {
    status_icon_ = std::make_unique<XembedTrayIcon>(props_.icon, props_.tooltip, &props_.on_activate,
                                                    ensure_popup_menu());
  }
  status_icon_->set_visible(true);
  form_ = TrayForm::StatusIcon;
  return true;
}

void LinuxTray::hide_status_icon() {
  // Hidden rather than destroyed, so show_status_icon() can reuse it when the watcher vanishes.
  if (status_icon_) status_icon_->set_visible(false);
}

// Created on first use and shared by the fallback icon and the item's context menu; null while
// there is no display.
TrayPopupMenu* LinuxTray::ensure_popup_menu() {
  if (!popup_menu_ && have_display()) popup_menu_ = std::make_unique<TrayPopupMenu>(props_.items, &on_menu_item_);
  return popup_menu_.get();
}

}  // namespace vorlek::linux_platform
