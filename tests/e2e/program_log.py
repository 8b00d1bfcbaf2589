"""Reading the program's own log: the GTK and GLib complaints no test may leave behind. Shared by
the X11 end-to-end tests and the Wayland session tests."""

# What GTK and GLib print when the program misuses them.
CRITICAL_MARKERS = ("-CRITICAL **", "GLib-GObject-WARNING", "Gtk-WARNING **: ", "GLib-WARNING **")


def criticals(log_text):
    """Criticals of the program's own process. WebKit's web processes run none of our code (pages
    are scripts); ended in the middle of their start-up (a window closed, the program ended), the
    sandboxed ones print their own complaints about their closed connections, which say nothing
    about the program."""
    return [line for line in log_text.splitlines()
            if line.startswith("(vorlek:") and any(marker in line for marker in CRITICAL_MARKERS)]


def assert_no_criticals(log_text):
    found = criticals(log_text)
    assert not found, "GTK/GLib criticals in the program's log:\n" + "\n".join(found[:10])
