"""A stand-in StatusNotifier watcher for the end-to-end tray tests.

Owns org.kde.StatusNotifierWatcher on the session bus, prints "ready" once it does, then one line
"registered <bus name> <object path>" per item that registers. The test drives the item itself;
this process only has to exist (and answer) until the test stops it. Exits with status 2 when the
name is taken and by itself after --timeout seconds.
"""
import argparse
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    items = []

    def method_call(_bus, sender, _path, _iface, method, params, invocation):
        invocation.return_value(None)
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # Items name either their bus name (path fixed) or their object path (name = sender).
            name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(name)
            print(f"registered {name} {path}", flush=True)

    def get_property(_bus, _sender, _path, _iface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", (WATCHER, 4)), GLib.VariantType.new("(u)"),
                          Gio.DBusCallFlags.NONE, 5000, None).unpack()  # 4: do not queue
    if reply[0] != 1:
        print("watcher name taken", flush=True)
        return 2
    print("ready", flush=True)
    GLib.timeout_add(int(args.timeout * 1000), loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
