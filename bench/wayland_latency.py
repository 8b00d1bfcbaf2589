"""Wayland figures on headless sway (run inside tests/wayland/testbed.sh, one screen size per
test bed): trigger -> overlay painted, and button release -> PNG readable with
`wl-paste -t image/png`, with quick copy on and a selection of 800x500 at 1920x1080 (1600x1000 at
3840x2160), as the X11 benchmarks measure them. The trigger is `vorlek --capture region` (what a
Wayland user binds in the desktop's keyboard settings), timed from just before it is started; the
screen is read back with grim, a small area of the picture at a time (one poll takes a grim run,
so the figures are off by up to that poll's time, printed too). The X11 figures of the same run,
when bench/out holds them, are printed beside.

Usage (from bench/run-all.sh): testbed.sh run -- wayland_latency.py [--runs N]"""
import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

from figures import OUT, Report, ms, summary
from screen_probe import dimmed, same

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "wayland"))
from seat_input import drag, layout_size, move  # noqa: E402
from wayland_program import BINARY, WaylandVorlek, clipboard_png, run  # noqa: E402

OVERLAY_TIMEOUT = 15
CLIPBOARD_TIMEOUT = 20
SETTLE = 0.8  # after the overlay is painted, before the drag: the page takes over the pointer
# Watched area: inside the test picture's red rectangle (40,40 - 400,300 at 1080p), so every
# point is bright enough for a dim to show as a clear ratio.
AREA = (120, 120, 64, 64)
POINTS = [(0, 0), (63, 0), (0, 63), (63, 63), (32, 32)]


class GrimProbe:
    """A few pixels of the screen, read with one grim run over a small area."""

    def __init__(self, area):
        self.area = area
        self.reads = []

    def pixels(self):
        x, y, w, h = self.area
        begin = time.monotonic()
        data = run("grim", "-g", f"{x},{y} {w}x{h}", "-t", "ppm", "-").stdout
        self.reads.append(time.monotonic() - begin)
        # Binary PPM: "P6\n<w> <h>\n255\n" then RGB rows.
        header_end = 0
        for _ in range(3):
            header_end = data.index(b"\n", header_end) + 1
        rgb = data[header_end:]
        return [tuple(rgb[(py * w + px) * 3:(py * w + px) * 3 + 3]) for px, py in POINTS]

    def wait(self, predicate, timeout, since):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if predicate(self.pixels()):
                return time.monotonic() - since
        return None


def clipboard_png_width():
    data = clipboard_png() or b""
    return int.from_bytes(data[16:20], "big") if len(data) >= 24 else 0


def close_main(app):
    """Closes the main window (it hides), so captures start from the usual state."""
    end = time.monotonic() + 10
    while app.windows("Vorlek") and time.monotonic() < end:
        run("swaymsg", f"[pid={app.pid} title=\"^Vorlek$\"]", "kill")
        time.sleep(0.3)


def trigger(app):
    subprocess.Popen([BINARY, "--capture", "region"], env=app.env, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)


def x11_beside(report, size, key, label):
    """The X11 figure of this run under `key` in bench/out/<file>.json, if there is one."""
    file, name = key
    path = OUT / f"{file}.json"
    try:
        figure = json.loads(path.read_text())["figures"].get(f"{name}.{size}.vorlek")
    except (OSError, ValueError, KeyError):
        figure = None
    if figure and figure.get("values"):
        report.line(f"  {label:<44}{ms(figure['values'])}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    size = os.environ["TESTBED_SIZE"]
    width, height = (int(v) for v in size.split("x"))
    factor = max(1, width // 1920)
    x0, y0, x1, y1 = 400 * factor, 250 * factor, 1200 * factor, 750 * factor

    report = Report(f"wayland-latency-{size}")
    report.line(f"== Wayland (headless sway, software rendering) at {size}")
    picture_area = (AREA[0] * factor, AREA[1] * factor, AREA[2], AREA[3])
    probe = GrimProbe(picture_area)
    app = WaylandVorlek().start(quick_copy=True)
    time.sleep(2.0)  # start-up work (the resident overlay view) settles
    overlay, copy = [], []
    try:
        close_main(app)
        time.sleep(0.5)
        baseline = probe.pixels()
        for i in range(args.runs):
            run("wl-copy", "--clear")
            # The pointer on the top edge, far from the watched area and the magnifier beside it.
            move(int(width * 0.97), 10, layout_size())
            time.sleep(0.1)
            start = time.monotonic()
            trigger(app)
            seen = probe.wait(lambda now: dimmed(baseline, now), OVERLAY_TIMEOUT, start)
            if seen is None:
                report.line(f"  run {i}: no overlay painted within {OVERLAY_TIMEOUT} s")
                run("wtype", "-k", "Escape")
                time.sleep(1.0)
                continue
            overlay.append(seen)
            time.sleep(SETTLE)
            released = drag(x0, y0, x1, y1)
            end = time.monotonic() + CLIPBOARD_TIMEOUT
            while time.monotonic() < end and clipboard_png_width() < (x1 - x0) - 2:
                time.sleep(0.002)
            if time.monotonic() < end:
                copy.append(time.monotonic() - released)
            else:
                report.line(f"  run {i}: no PNG on the clipboard within {CLIPBOARD_TIMEOUT} s")
            probe.wait(lambda now: same(baseline, now), 10, time.monotonic())
            close_main(app)
            time.sleep(1.0)
    finally:
        app.stop()
        subprocess.run(["rm", "-rf", str(app.home)], check=False)

    reads = summary(probe.reads)
    report.line(f"  wayland trigger -> overlay painted:          {ms(overlay)}")
    x11_beside(report, size, ("capture-latency", "capture"), "x11     hotkey -> overlay painted:")
    report.line(f"  wayland release -> PNG readable (wl-paste):  {ms(copy)}")
    x11_beside(report, size, ("quick-copy-latency", "quick_copy"), "x11     release -> PNG readable (xclip):")
    if reads:
        report.line(f"  (one screen read with grim: median {reads['median'] * 1000:.0f} ms; selection "
                    f"{x1 - x0}x{y1 - y0} at {x0},{y0})")
    report.keep(f"wayland.{size}.overlay", overlay)
    report.keep(f"wayland.{size}.quick_copy", copy)
    report.close()
    return 0 if overlay and copy else 1


if __name__ == "__main__":
    sys.exit(main())
