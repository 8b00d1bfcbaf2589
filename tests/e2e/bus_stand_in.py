"""What the tests' stand-in D-Bus services share: taking their well-known name on the session bus,
saying "ready" on standard output, and serving until their time is up."""
from gi.repository import Gio, GLib


def serve(bus, name, timeout):
    """Owns `name` on `bus` (objects already registered), prints "ready" and runs the main loop for
    `timeout` seconds. Answers the exit status: 2 when another process holds the name."""
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", (name, 4)), GLib.VariantType.new("(u)"),
                          Gio.DBusCallFlags.NONE, 5000, None).unpack()
    if reply[0] != 1:
        print("name taken", flush=True)
        return 2
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(timeout * 1000), loop.quit)
    loop.run()
    return 0
