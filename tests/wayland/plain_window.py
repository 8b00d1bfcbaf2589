#!/usr/bin/python3
"""A plain application window for window-list tests: a GTK window titled by its argument,
painted with a fixed pattern, printing "ready" once it is mapped. Exits after --timeout s."""
import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


CSS = b"""
#q0 { background: #e61a1a; } #q1 { background: #1acc33; }
#q2 { background: #1a33e6; } #q3 { background: #f2d91a; }
"""


def quarters():
    # Four coloured quarters, so a crop that is off by some pixels shows.
    provider = Gtk.CssProvider()
    provider.load_from_data(CSS)
    grid = Gtk.Grid(row_homogeneous=True, column_homogeneous=True)
    for i in range(4):
        box = Gtk.EventBox(name=f"q{i}", hexpand=True, vexpand=True)
        box.get_style_context().add_provider(provider, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
        grid.attach(box, i % 2, i // 2, 1, 1)
    return grid


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("title")
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    GLib.set_prgname("plain-window")
    window = Gtk.Window(title=args.title)
    window.set_decorated(False)
    window.set_default_size(400, 300)
    window.add(quarters())
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(int(args.timeout * 1000), Gtk.main_quit)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
