"""What the capture benchmarks (capture_latency.py, quick_copy_latency.py) share: the stage each
screen size is measured on (the UI-like desktop, Vorlek resident, Flameshot's daemon when it is
installed, a probe watching points of the picture), whose turn it is in a run, and the command
line and report around the sizes."""
import argparse
import time
from contextlib import contextmanager
from dataclasses import dataclass
from pathlib import Path

import flameshot_peer
from desktop_setup import (WATCH_POINTS, close_main_window, exit_cleanly_on_sigterm, pointer_out_of_the_way,
                           remove_home, resident_vorlek, scene_desktop, temp_home, viewable_main_window)
from figures import Report
from screen_probe import ScreenProbe, brightness, dim_ratios, dimmed, same

# Rows through the text of the overlay page's hint pill (top centre, 16 px down, 12 px text),
# and how far either side of the middle they are read.
HINT_ROWS = (29, 33, 37)
HINT_HALF_WIDTH = 90
HINT_MIN_PIXELS = 12  # pixels off the plain dim: text, not noise


class Watch:
    def __init__(self, probe, points, baseline):
        self.probe, self.points, self.baseline = probe, points, baseline
        self.last = baseline
        self.hint_left = max(0, probe.width // 2 - HINT_HALF_WIDTH)
        self.hint_baseline = [probe.row(self.hint_left, y, 2 * HINT_HALF_WIDTH) for y in HINT_ROWS]

    def look(self):
        """One sample of what the user sees: the watched points' dim ratios (None when they are
        not one uniform dim) and whether text stands out of the dim at the hint's place."""
        self.last = self.probe.pixels(self.points)
        if not dimmed(self.baseline, self.last):
            return None, False
        ratios = dim_ratios(self.baseline, self.last)
        ratio = sum(ratios) / len(ratios)
        off = 0
        for y, base in zip(HINT_ROWS, self.hint_baseline):
            row = self.probe.row(self.hint_left, y, 2 * HINT_HALF_WIDTH)
            off += sum(1 for b, n in zip(base, row) if abs(brightness(n) - ratio * brightness(b)) > 60)
        return ratio, off >= HINT_MIN_PIXELS

    def is_dimmed(self):
        self.last = self.probe.pixels(self.points)
        return dimmed(self.baseline, self.last)

    def is_clear(self):
        self.last = self.probe.pixels(self.points)
        return same(self.baseline, self.last)


def close_main_again(app):
    """Keeps the main window closed between captures; True when it had come back."""
    if not viewable_main_window(app):
        return False
    close_main_window(app)
    time.sleep(0.5)
    return True


def turns(names, i):
    """The contenders' order in run i: rotated each run, so none always goes first."""
    k = i % len(names)
    return names[k:] + names[:k]


@dataclass
class Stage:
    home: Path
    desktop: object = None
    app: object = None
    peer: object = None  # None when Flameshot is not installed
    probe: ScreenProbe = None
    watch: Watch = None


@contextmanager
def stage(size, home_prefix, keep_home=False, **settings):
    """A desktop of `size` with Vorlek (written `settings`, main window closed) and Flameshot's
    daemon, the pointer out of the way and a Watch on the picture's bright points. Everything is
    stopped afterwards; the temporary home goes too unless keep_home."""
    s = Stage(temp_home(home_prefix))
    try:
        s.desktop = scene_desktop(size, s.home)
        s.app = resident_vorlek(s.desktop, s.home / "vorlek", **settings)
        if flameshot_peer.available():
            s.peer = flameshot_peer.FlameshotPeer(s.desktop, s.home / "flameshot").start()
        s.probe = ScreenProbe(s.desktop.display)
        pointer_out_of_the_way(s.desktop, s.probe.width)
        time.sleep(0.3)
        points = s.probe.bright_points(WATCH_POINTS)
        s.watch = Watch(s.probe, points, s.probe.pixels(points))
        yield s
    finally:
        if s.probe:
            s.probe.close()
        for thing in (s.peer, s.app, s.desktop):
            if thing:
                thing.stop()
        if not keep_home:
            remove_home(s.home)


def run_sizes(report_name, heading, measure, default_runs, more_options=None):
    """The command line (--runs, --sizes and what more_options adds to the parser) and the report:
    measure(size, args, report) for each size."""
    exit_cleanly_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=default_runs)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    if more_options:
        more_options(parser)
    args = parser.parse_args()
    report = Report(report_name)
    report.line(heading)
    try:
        for size in args.sizes.split(","):
            measure(size, args, report)
    finally:
        report.close()
