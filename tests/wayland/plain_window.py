#!/usr/bin/python3
"""A plain application window for window-list tests: a GTK window titled by its argument,
painted with a fixed pattern, printing "ready" once it is mapped. Exits after --timeout s."""
import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def draw(_area, cr):
    # Four coloured quarters, so a crop that is off by some pixels shows.
    alloc = _area.get_allocation()
    w, h = alloc.width, alloc.height
    for (x, y, r, g, b) in ((0, 0, 0.9, 0.1, 0.1), (w / 2, 0, 0.1, 0.8, 0.2),
                            (0, h / 2, 0.1, 0.2, 0.9), (w / 2, h / 2, 0.95, 0.85, 0.1)):
        cr.set_source_rgb(r, g, b)
        cr.rectangle(x, y, w / 2, h / 2)
        cr.fill()
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("title")
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    GLib.set_prgname("plain-window")
    window = Gtk.Window(title=args.title)
    window.set_decorated(False)
    window.set_default_size(400, 300)
    area = Gtk.DrawingArea()
    area.connect("draw", draw)
    window.add(area)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(int(args.timeout * 1000), Gtk.main_quit)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
