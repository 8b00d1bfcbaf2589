/*
 * Builds a one-level menu from the tray items and exports it at the given object path. Each
 * entry's click handler owns an ItemTarget, which leads from the activated entry to the shared
 * callback with that entry's id. The root is filled before the server gets it, and the destructor
 * cuts the handlers before the callback may go away.
 */
#include "platform/linux/freedesktop/dbus_tray_menu.h"

namespace vorlek::linux_platform {

namespace {
// The id is a copy, so the item list may be gone after construction; on_item is only borrowed.
struct ItemTarget {
  const std::function<void(const std::string&)>* on_item;
  std::string id;
};

// Hosts read dbusmenu labels with mnemonics: a single underscore would vanish.
std::string escape_mnemonics(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Doubling makes the host show one underscore: "a_b" is sent as "a__b".
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}
}  // namespace

DbusTrayMenu::DbusTrayMenu(const char* object_path, const std::vector<TrayMenuItem>& items,
                           const std::function<void(const std::string&)>* on_item)
    : server_(GRef<DbusmenuServer>::adopt(dbusmenu_server_new(object_path))),
      root_(GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new())) {
  for (const auto& item : items) {
    auto entry = GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(entry.get(), DBUSMENU_MENUITEM_PROP_LABEL, escape_mnemonics(item.text).c_str());
    dbusmenu_menuitem_property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
    dbusmenu_menuitem_property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    // The connection owns the ItemTarget: GLib runs the delete function when the handler is
    // disconnected or the entry is finalized.
    g_signal_connect_data(
        entry.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer data) {
          auto* target = static_cast<ItemTarget*>(data);
          // Calling an empty std::function would throw through the C code of GLib, so it is tested
          // first.
          if (*target->on_item) (*target->on_item)(target->id);
        }),
        new ItemTarget{on_item, item.id},
        [](gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }, GConnectFlags{});
    dbusmenu_menuitem_child_append(root_.get(), entry.get());
    entries_.push_back(std::move(entry));
  }
  dbusmenu_server_set_root(server_.get(), root_.get());
}

DbusTrayMenu::~DbusTrayMenu() {
  // Items may outlive the server in a pending event: no click may reach a gone handler.
  for (auto& entry : entries_) {
    // Matching by signal id alone removes every activation handler on the entry, which also frees
    // its ItemTarget.
    g_signal_handlers_disconnect_matched(entry.get(), G_SIGNAL_MATCH_ID,
                                         g_signal_lookup(DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                                                         DBUSMENU_TYPE_MENUITEM),
                                         0, nullptr, nullptr, nullptr);
  }
}

}  // namespace vorlek::linux_platform
