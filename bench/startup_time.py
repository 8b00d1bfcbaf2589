"""Start-up: a fresh process of the program to its main window on screen, seen from outside:
first the window mapped, then its page painted (colourful page pixels, e.g. the orange capture
button, inside the window; a blank or half-made window shows none). The same HOME is kept across
runs, as after a log-in; one untimed start first creates its folders.

With --sandbox-cost, runs with WebKit's web-process sandbox off are interleaved with the usual
ones and reported beside them.

Usage: startup_time.py [--runs N] [--sandbox-cost]"""
import argparse
import time

from desktop_setup import Desktop, exit_cleanly_on_sigterm, Vorlek, remove_home, temp_home
from figures import Report, ms
from screen_probe import ScreenProbe, colourful

TITLE = "Vorlek"
TIMEOUT = 30
ROWS = 16  # rows of the window read per poll
PAINTED_PIXELS = 30


def painted(probe, geometry):
    _, x, y, w, h = geometry
    x0, x1 = max(0, x), min(probe.width, x + w)
    if x1 <= x0:
        return False
    count = 0
    for i in range(1, ROWS + 1):
        ry = y + h * i // (ROWS + 1)
        if 0 <= ry < probe.height:
            count += sum(1 for p in probe.row(x0, ry, x1 - x0) if colourful(p))
    return count >= PAINTED_PIXELS


NO_SANDBOX = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}


def start_once(app, probe, **env):
    """(seconds to mapped, seconds to painted); None where it did not happen in time."""
    start = time.monotonic()
    app.start(wait_main=False, **env)
    found = {}

    def mapped():
        found["window"] = probe.viewable_window(TITLE)
        return found["window"] is not None
    t_map = probe.wait(mapped, TIMEOUT, since=start)
    t_paint = None
    if t_map is not None:
        t_paint = probe.wait(lambda: painted(probe, found["window"]), TIMEOUT, since=start)
    app.stop()
    return t_map, t_paint


def main():
    exit_cleanly_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("--sandbox-cost", action="store_true")
    args = parser.parse_args()
    report = Report("startup-time")
    report.line("== Start-up: fresh process -> main window mapped -> its page painted (1920x1080)")
    home = temp_home("vorlek-bench-start-")
    desktop = probe = None
    try:
        # A plain grey desktop: nothing colourful shows through, so any hit is the page.
        desktop = Desktop()
        grey = home / "grey.png"
        desktop.run("convert", "-size", "1920x1080", "xc:#808080", str(grey), check=True)
        desktop.set_background(grey)
        probe = ScreenProbe(desktop.display)
        app = Vorlek(desktop, home / "vorlek")
        app.write_settings(capture_mode="region")
        warm = start_once(app, probe)
        mapped, painted_at, unsandboxed = [], [], []
        for i in range(args.runs):
            for sandboxed in ([True, False] if args.sandbox_cost else [True]):
                time.sleep(1.0)
                app = Vorlek(desktop, home / "vorlek")
                t_map, t_paint = start_once(app, probe, **({} if sandboxed else NO_SANDBOX))
                if not sandboxed:
                    if t_paint is not None:
                        unsandboxed.append(t_paint)
                    continue
                if t_map is not None:
                    mapped.append(t_map)
                if t_paint is not None:
                    painted_at.append(t_paint)
                else:
                    report.line(f"  run {i}: the page was not seen painted within {TIMEOUT} s")
        report.line(f"  main window mapped:  {ms(mapped)}")
        report.line(f"  page painted:        {ms(painted_at)}")
        if args.sandbox_cost:
            report.line(f"  page painted, web-process sandbox off (interleaved): {ms(unsandboxed)}")
        if warm[1] is not None:
            report.line(f"  first start with a new HOME (not counted): mapped {warm[0] * 1000:.0f} ms, "
                        f"painted {warm[1] * 1000:.0f} ms")
        report.keep("startup.mapped", mapped)
        report.keep("startup.painted", painted_at)
        report.line()
    finally:
        if probe:
            probe.close()
        if desktop:
            desktop.stop()
        remove_home(home)
        report.close()


if __name__ == "__main__":
    main()
