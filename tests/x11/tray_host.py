"""A stand-in StatusNotifier host for the tray tests.

Owns org.kde.StatusNotifierWatcher on the session bus, waits for one item to register, then reads
its properties, activates it, reads its menu, clicks the menu item at --click, asks for the item's
own menu at (40, 30), and prints what
it saw as one JSON object. Exits with status 2 when the watcher name is taken, 3 on a time-out.
"""
import argparse
import json
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>"""


def call(bus, name, path, interface, method, args, reply_type):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType.new(reply_type),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def drive(bus, service, path, click):
    props = call(bus, service, path, "org.freedesktop.DBus.Properties", "GetAll",
                 GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")[0]
    pixmaps = props["IconPixmap"]
    tooltip = props["ToolTip"]
    call(bus, service, path, "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (5, 5)), "()")
    menu_path = props["Menu"]
    _revision, layout = call(bus, service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                             GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    children = [child for child in layout[2]]
    items = [{"id": c[0], "label": c[1].get("label", "")} for c in children]
    if click is not None:
        call(bus, service, menu_path, "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (items[click]["id"], "clicked", GLib.Variant("i", 0), 0)), "()")
    # A host without menu support asks the item to show its own.
    call(bus, service, path, "org.kde.StatusNotifierItem", "ContextMenu", GLib.Variant("(ii)", (40, 30)), "()")
    return {
        "category": props["Category"],
        "title": props["Title"],
        "status": props["Status"],
        "item_is_menu": props["ItemIsMenu"],
        "menu": menu_path,
        "icons": [[w, h, list(data[:8])] for (w, h, data) in pixmaps],
        "tooltip_title": tooltip[2],
        "tooltip_icons": [[w, h] for (w, h, _data) in tooltip[1]],
        "menu_items": [item["label"] for item in items],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--click", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=20.0)
    args = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    outcome = {"status": 3}

    def registered(service, sender):
        # The item answers property reads only after its own registration call returned.
        name = sender if service.startswith("/") else service
        path = service if service.startswith("/") else "/StatusNotifierItem"
        try:
            outcome["result"] = drive(bus, name, path, args.click)
            outcome["status"] = 0
        except GLib.Error as e:
            outcome["result"] = {"error": e.message}
            outcome["status"] = 1
        loop.quit()
        return False

    def method_call(_bus, sender, _path, _iface, method, params, invocation):
        invocation.return_value(None)
        if method == "RegisterStatusNotifierItem":
            GLib.idle_add(registered, params.unpack()[0], sender)

    def get_property(_bus, _sender, _path, _iface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", []),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property, None)
    reply = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                 GLib.Variant("(su)", (WATCHER, 4)), "(u)")  # 4: do not queue
    if reply[0] != 1:
        print(json.dumps({"error": "watcher name taken"}))
        return 2
    print("ready", flush=True)
    GLib.timeout_add(int(args.timeout * 1000), loop.quit)
    loop.run()
    print(json.dumps(outcome.get("result", {"error": "no item registered"})), flush=True)
    return outcome["status"]


if __name__ == "__main__":
    sys.exit(main())
