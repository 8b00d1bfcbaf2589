"""Editor copy, end to end in the real program: from a click on the editor's "Nusxa" button to a
PNG of the picture's own size readable with `xclip -selection clipboard -t image/png -o`. The
editor opens the way a fullscreen capture opens it ("Vorlek ol" from the tray, capture mode
"fullscreen"), one rectangle is drawn, then the button is clicked with real X input (xdotool) at
the place the accessibility tree gives for it. Before each run a text is put on the clipboard, so
the first PNG that reads back is the new copy.

Needs a session bus with the accessibility bus reachable (bench/run-all.sh provides both).
Usage: editor_copy_latency.py [--runs N] [--sizes 1920x1080,3840x2160]"""
import argparse
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from desktop_setup import exit_cleanly_on_sigterm, remove_home, resident_vorlek, scene_desktop, temp_home  # noqa: E402
from figures import Report, ms  # noqa: E402
from quick_copy_latency import png_width  # noqa: E402
from screen_probe import POLL, ScreenProbe  # noqa: E402
from status_notifier import TrayItem, TrayWatcher  # noqa: E402  (with the end-to-end harness)

COPY_BUTTON = "Nusxa"
MARKER = "vorlek bench text"
CLIPBOARD_TIMEOUT = 30


def wait_for(predicate, timeout, interval=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return None


def find_button(node, name, depth=0):
    """The push button called `name` under an accessible node (depth first), or None."""
    try:
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
            return node
        count = node.get_child_count()
    except Exception:  # a node that went away while walking
        return None
    for i in range(count if depth < 20 else 0):
        found = find_button(node.get_child_at_index(i), name, depth + 1)
        if found:
            return found
    return None


def copy_button_centre():
    """Screen coordinates of the middle of the editor's "Nusxa" button, from the accessibility
    tree that WebKitGTK publishes for the page; None while it is not there."""
    root = Atspi.get_desktop(0)
    for i in range(root.get_child_count()):
        application = root.get_child_at_index(i)
        if application is None or application.get_name() != "vorlek":
            continue
        button = find_button(application, COPY_BUTTON)
        if button:
            box = button.get_extents(Atspi.CoordType.SCREEN)
            if box.width > 0 and box.height > 0:
                return box.x + box.width // 2, box.y + box.height // 2
    return None


class TextOnClipboard:
    """xclip holding a text on the clipboard, in the foreground so it can be stopped by PID; it
    ends by itself once another owner takes the clipboard."""

    def __init__(self, desktop, probe):
        self.proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=desktop.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc.stdin.write(MARKER.encode())
        self.proc.stdin.close()
        self.owner = wait_for(lambda: self.holds(desktop, probe), 10, POLL)

    @staticmethod
    def holds(desktop, probe):
        text = desktop.run("xclip", "-selection", "clipboard", "-o").stdout
        return probe.clipboard_owner() if text == MARKER else None

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.terminate()
                self.proc.wait()


def read_png(desktop):
    try:
        return subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=desktop.env,
                              capture_output=True, timeout=20).stdout
    except subprocess.TimeoutExpired:
        return b""


def wait_copied(desktop, probe, since, previous_owner, width):
    """(seconds until the clipboard has a new owner, seconds until it gives a PNG `width` wide),
    both from `since`; None for what did not happen within the time limit."""
    end = since + CLIPBOARD_TIMEOUT
    owned = None
    while time.monotonic() < end:
        owner = probe.clipboard_owner()
        if owner not in (0, previous_owner):
            if owned is None:
                owned = time.monotonic() - since
            size = png_width(read_png(desktop))
            if size and size[0] == width:
                return owned, time.monotonic() - since
        time.sleep(POLL)
    return owned, None


def measure_size(size, runs, report):
    width = int(size.split("x")[0])
    home = temp_home("vorlek-bench-editor-copy-")
    desktop = app = watcher = probe = None
    try:
        desktop = scene_desktop(size, home)
        watcher = TrayWatcher()
        app = resident_vorlek(desktop, home / "vorlek", capture_mode="fullscreen")
        item = TrayItem(*watcher.wait_item())
        probe = ScreenProbe(desktop.display)

        item.click("Vorlek ol")
        editor = wait_for(app.editor_window, 30)
        if not editor:
            report.line(f"{size}: the editor window did not open")
            return
        button = wait_for(copy_button_centre, 30, 0.25)
        if not button:
            report.line(f"{size}: no \"{COPY_BUTTON}\" button in the accessibility tree (is the accessibility bus up?)")
            return
        time.sleep(1.0)  # let the page finish drawing the picture
        desktop.run("xdotool", "windowactivate", "--sync", str(editor), check=True)
        x, y, w, h = app.geometry(editor)
        desktop.key("r")
        left, top = x + w // 2 - 150, y + h // 2 - 100
        desktop.drag(left, top, left + 300, top + 200)
        time.sleep(0.5)

        readable, owned, first = [], [], None
        for i in range(runs + 1):
            text = TextOnClipboard(desktop, probe)
            if not text.owner:
                report.line(f"  run {i}: the text did not reach the clipboard")
                text.stop()
                continue
            desktop.run("xdotool", "mousemove", str(button[0]), str(button[1]), check=True)
            time.sleep(0.3)
            desktop.run("xdotool", "click", "1", check=True)
            clicked = time.monotonic()
            took_owner, took_png = wait_copied(desktop, probe, clicked, text.owner, width)
            text.stop()
            if took_png is None:
                report.line(f"  run {i}: no {width}-wide PNG on the clipboard within {CLIPBOARD_TIMEOUT} s")
            elif i == 0:
                first = took_png
            else:
                readable.append(took_png)
                owned.append(took_owner)
            time.sleep(1.0)  # the copy also saves to the history: let that finish

        report.line(f"{size}  (editor window {w}x{h}, picture exported at {size}; {len(readable)} runs after one "
                    f"first copy kept apart)")
        report.line(f"  click -> PNG readable through xclip:   {ms(readable)}")
        report.line(f"  click -> clipboard taken by Vorlek:    {ms(owned)}")
        if first is not None:
            report.line(f"  first copy after the editor opened:   {first * 1000:.0f} ms")
        report.keep(f"editor_copy.{size}.readable", readable)
        report.keep(f"editor_copy.{size}.owned", owned)
        report.line()
    finally:
        if probe:
            probe.close()
        for thing in (app, watcher, desktop):
            if thing:
                thing.stop()
        remove_home(home)


def main():
    exit_cleanly_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    args = parser.parse_args()
    report = Report("editor-copy-latency")
    report.line("== Editor copy: click on \"Nusxa\" -> PNG readable through xclip (timed from the click sent; "
                "an annotated fullscreen capture, rendered at the picture's own size)")
    try:
        for size in args.sizes.split(","):
            measure_size(size, args.runs, report)
    finally:
        report.close()


if __name__ == "__main__":
    main()
