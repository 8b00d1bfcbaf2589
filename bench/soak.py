"""Soak: many captures in a row through the hotkey, each a drag with quick copy, on a 1920x1080
desktop whose picture alternates between two contents. Every crop must reach the clipboard and
the history pixel-exact; the figures show whether memory, open files and threads stay put.

Prints a line every --every captures (PSS of the program and its WebKit processes, open file
descriptors and threads of the program) and a summary: losses, mismatches, PSS growth between
capture 20 and the last, and the GTK/GLib criticals in the program's log.

Usage: soak.py [--captures N] [--every K]"""
import argparse
import subprocess
import time
from pathlib import Path

from Xlib import X

from capture_rig import close_main_again
from desktop_setup import (exit_cleanly_on_sigterm, pointer_out_of_the_way, remove_home, resident_vorlek,
                           scene_desktop, temp_home, wait_until)
from program_log import criticals  # noqa: E402  (on the path through desktop_setup)
from figures import OUT, Report
from idle_memory import descendants, snapshot
from quick_copy_latency import drag_until_release, png_width, read_clipboard_png
from screen_probe import ScreenProbe

SIZE = "1920x1080"
GROWTH_LIMIT_MB = 10
CLIPBOARD_TIMEOUT = 15


class Background:
    """The root window's picture, switched between prepared files. The painter of the picture
    shown stays alive; the previous one ends once the new picture is on screen."""

    def __init__(self, desktop, probe):
        self.desktop, self.probe = desktop, probe
        self.painter = None

    def show(self, picture, marker_point, marker_pixel):
        painter = subprocess.Popen(["display", "-window", "root", str(picture)], env=self.desktop.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.probe.pixel(*marker_point) == marker_pixel, timeout=10, what="background shown")
        self.stop()
        self.painter = painter

    def stop(self):
        if self.painter and self.painter.poll() is None:
            self.painter.terminate()
            self.painter.wait(timeout=5)
        self.painter = None


def screen_bgrx(probe):
    """The whole screen as X hands it over: 4 bytes a pixel, blue first."""
    return probe.root.get_image(0, 0, probe.width, probe.height, X.ZPixmap, 0xFFFFFFFF).data


def pixel_of(screen, width, x, y):
    """The pixel at (x, y) of a screen read with screen_bgrx, in ScreenProbe.pixel's byte order."""
    i = (y * width + x) * 4
    return tuple(screen[i:i + 3])


def same_crop(reference, width, box, png):
    """True when the PNG's pixels equal the (x, y, w, h) part of the reference screen."""
    x, y, w, h = box
    raw = subprocess.run(["convert", "png:-", "-depth", "8", "bgra:-"], input=png, capture_output=True).stdout
    if len(raw) != w * h * 4:
        return False
    for row in range(h):
        start = ((y + row) * width + x) * 4
        want = reference[start:start + w * 4]
        got = raw[row * w * 4:(row + 1) * w * 4]
        for channel in range(3):
            if want[channel::4] != got[channel::4]:
                return False
    return True


def process_counts(pid):
    """Open descriptors and threads of the program's own process, and how many processes it has."""
    fds = len(list(Path(f"/proc/{pid}/fd").iterdir()))
    threads = len(list(Path(f"/proc/{pid}/task").iterdir()))
    return fds, threads, len(descendants(pid))


def clipboard_png(desktop, probe, min_width, seen=None):
    """The clipboard's PNG once one at least min_width wide is there (None after the time limit;
    `seen` then says what was read last)."""
    end = time.monotonic() + CLIPBOARD_TIMEOUT
    seen = {} if seen is None else seen
    while time.monotonic() < end:
        seen["owner"] = probe.clipboard_owner()
        data = read_clipboard_png(desktop, probe)
        size = png_width(data)
        seen["read"] = f"{len(data)} bytes" + (f", {size[0]} wide" if size else "")
        if size and size[0] >= min_width:
            return data
        time.sleep(0.01)
    return None


def history_files(app):
    return set(app.history_dir.glob("vorlek-*.png"))


def soak(args, report):
    home = temp_home("vorlek-soak-")
    desktop = app = probe = background = None
    try:
        width, height = (int(v) for v in SIZE.split("x"))
        desktop = scene_desktop(SIZE, home)
        first = home / f"scene-{SIZE}.png"
        second = home / "scene-mirrored.png"
        subprocess.run(["convert", str(first), "-flop", "-modulate", "100,160,130", str(second)], check=True)
        app = resident_vorlek(desktop, home / "vorlek", capture_mode="region", quick_copy=True)
        probe = ScreenProbe(desktop.display)
        background = Background(desktop, probe)

        # Each picture's screen content, read back once it shows, and a pixel that tells them apart.
        shown = []
        for picture in (first, second):
            painter = subprocess.Popen(["display", "-window", "root", str(picture)], env=desktop.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.5)
            shown.append(screen_bgrx(probe))
            background.stop()
            background.painter = painter
        marker = next((x, y) for y in range(100, height, 97) for x in range(100, width, 89)
                      if pixel_of(shown[0], width, x, y) != pixel_of(shown[1], width, x, y))
        references = [(picture, pixel_of(screen, width, *marker), screen) for picture, screen in zip((first, second), shown)]
        report.line(f"{SIZE}, {args.captures} captures, selection moves each time; line every {args.every}")
        report.line(f"{'capture':>8} {'PSS MB':>8} {'fds':>5} {'threads':>8} {'processes':>10} {'s/capture':>10}")

        lost, wrong_clipboard, wrong_history = [], [], []
        pss_at, started, last_line = {}, time.monotonic(), time.monotonic()
        for i in range(1, args.captures + 1):
            picture, marker_pixel, reference = references[i % 2]
            background.show(picture, marker, marker_pixel)
            shift = (i * 37) % 300
            box = (300 + shift, 200 + shift // 2, 640 + (i % 7) * 20, 400 + (i % 5) * 16)
            x, y, w, h = box
            before = history_files(app)
            probe.clear_clipboard()
            pointer_out_of_the_way(desktop, probe.width)
            desktop.key("super+shift+2")
            try:
                wait_until(app.overlays, timeout=15, what="overlay")
            except AssertionError:
                lost.append((i, "no overlay"))
                continue
            time.sleep(args.drag_after)
            drag_until_release(desktop, x, y, x + w, y + h)
            seen = {}
            png = clipboard_png(desktop, probe, w - 2, seen)
            if png is None:
                lost.append((i, f"no PNG on the clipboard (last seen: {seen}; log line "
                                f"{len(app.log_text().splitlines())})"))
                desktop.key("Escape")
            elif not same_crop(reference, width, box, png):
                wrong_clipboard.append(i)
            try:
                new = wait_until(lambda: history_files(app) - before, timeout=10, what="history file")
                if png is not None and next(iter(new)).read_bytes() != png:
                    wrong_history.append(i)
            except AssertionError:
                lost.append((i, "no history file"))
            wait_until(lambda: not app.overlays(), timeout=10, what="overlay closed")
            close_main_again(app)
            if i % args.every == 0 or i == 20:
                time.sleep(args.settle)
                _, pss = snapshot(app.proc.pid)
                pss_at[i] = pss
                fds, threads, processes = process_counts(app.proc.pid)
                now = time.monotonic()
                report.line(f"{i:>8} {pss:>8.1f} {fds:>5} {threads:>8} {processes:>10} "
                            f"{(now - last_line) / (args.every if i % args.every == 0 else 20):>10.2f}")
                report.keep(f"soak.pss.{i}", [pss], unit="MB")
                last_line = now

        report.line()
        report.line(f"captures: {args.captures} in {time.monotonic() - started:.0f} s; lost {len(lost)}, "
                    f"clipboard not pixel-exact {len(wrong_clipboard)}, history differs from clipboard "
                    f"{len(wrong_history)}")
        for i, what in lost[:10]:
            report.line(f"  capture {i}: {what}")
        if wrong_clipboard:
            report.line(f"  clipboard mismatches at captures {wrong_clipboard[:20]}")
        if 20 in pss_at and len(pss_at) > 1:
            last = max(pss_at)
            growth = pss_at[last] - pss_at[20]
            verdict = "within" if growth <= GROWTH_LIMIT_MB else "OVER"
            report.line(f"PSS growth capture 20 -> {last}: {growth:+.1f} MB ({verdict} the {GROWTH_LIMIT_MB} MB limit)")
        (OUT / "soak-program.log").write_text(app.log_text())
        found = criticals(app.log_text())
        report.line(f"GTK/GLib criticals in the program's log: {len(found)}")
        for line in found[:5]:
            report.line(f"  {line}")
    finally:
        if probe:
            probe.close()
        if background:
            background.stop()
        for thing in (app, desktop):
            if thing:
                thing.stop()
        remove_home(home)


def main():
    exit_cleanly_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--captures", type=int, default=200)
    parser.add_argument("--every", type=int, default=20)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds idle before each reading")
    # A user drags as soon as the frozen picture shows; the window holds a drag the page missed.
    parser.add_argument("--drag-after", type=float, default=0.2, help="seconds from the overlay shown to the drag")
    args = parser.parse_args()
    report = Report("soak")
    report.line("== Soak: captures through the hotkey, quick copy, pixel-exact checks")
    try:
        soak(args, report)
    finally:
        report.close()


if __name__ == "__main__":
    main()
