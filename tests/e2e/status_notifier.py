"""A stand-in StatusNotifier host for the tests: the watcher process and calls on an item."""
import queue
import subprocess
import sys
import threading
from pathlib import Path

from gi.repository import Gio, GLib

from processes import end_process

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
MENU_TEXTS = ["Oynani ko'rsatish", "Vorlek ol", "Chiqish"]


class TrayWatcher:
    """tray_watcher.py in its own process, owning the watcher name on this session bus."""

    def __init__(self):
        script = Path(__file__).with_name("tray_watcher.py")
        self.proc = subprocess.Popen([sys.executable, str(script)], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        try:
            first = self.lines.get(timeout=10)
        except queue.Empty:
            first = None
        if first != "ready":
            self.stop()  # never leave a half-started watcher holding the name
            raise AssertionError(f"watcher did not start: {first!r}")

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def wait_item(self, timeout=20):
        """(bus name, object path) of the next item that registers."""
        line = self.lines.get(timeout=timeout)
        assert line.startswith("registered "), line
        _, name, path = line.split()
        return name, path

    def stop(self):
        end_process(self.proc)


class TrayItem:
    """Calls on the program's item and menu, as a host makes them."""

    def __init__(self, name, path):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.name, self.path = name, path
        self.menu_path = self.property("Menu")

    def call(self, path, interface, method, args, reply="()"):
        return self.bus.call_sync(self.name, path, interface, method, args, GLib.VariantType.new(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def property(self, prop):
        return self.call(self.path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, prop)),
                         "(v)")[0]

    def activate(self):
        self.call(self.path, ITEM, "Activate", GLib.Variant("(ii)", (5, 5)))

    def menu_items(self):
        """[(id, label)] of the menu's top level, separators left out."""
        _revision, layout = self.call(self.menu_path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                                      "(u(ia{sv}av))")
        return [(child[0], child[1].get("label", "")) for child in layout[2]
                if child[1].get("type", "standard") != "separator"]

    def click(self, label):
        item_id = dict((text, i) for i, text in self.menu_items())[label]
        self.call(self.menu_path, MENU, "Event", GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


def bus_owner(bus, well_known):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                         GLib.Variant("(s)", (well_known,)), GLib.VariantType.new("(s)"),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
