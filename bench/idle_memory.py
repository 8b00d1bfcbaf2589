"""Memory: total PSS (/proc/<pid>/smaps_rollup) of the program and every process under it (the
WebKit web and network processes), with the main window closed: idle after start, while a
capture's overlay is open, idle again after that capture was cancelled with Escape, and idle
after --captures more captures, each a drag with quick copy.

Usage: idle_memory.py [--runs N] [--sizes 1920x1080,3840x2160] [--idle SECONDS] [--captures N]"""
import argparse
import statistics
import time
from pathlib import Path

from capture_rig import close_main_again
from desktop_setup import exit_cleanly_on_sigterm, remove_home, resident_vorlek, scene_desktop, temp_home, wait_until
from figures import Report

TARGET_MB = 150


def descendants(pid):
    """pid and all processes below it."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name sits in parentheses and may hold spaces; the parent pid follows it.
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    found, queue = [], [pid]
    while queue:
        p = queue.pop()
        found.append(p)
        queue.extend(children.get(p, []))
    return found


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def snapshot(root_pid):
    """{name: kB} summed by process name, and the total in MB."""
    by_name = {}
    for pid in descendants(root_pid):
        name = process_name(pid)
        by_name[name] = by_name.get(name, 0) + pss_kb(pid)
    return by_name, sum(by_name.values()) / 1024


def describe(by_name):
    return ", ".join(f"{name} {kb / 1024:.0f}" for name, kb in sorted(by_name.items(), key=lambda kv: -kv[1]))


def quick_copies(app, desktop, count):
    """count captures through the hotkey, each an 800x500-like drag copied at release."""
    f = max(1, int(desktop.size.split("x")[0]) // 1920)
    for _ in range(count):
        desktop.key("super+shift+2")
        wait_until(lambda: app.overlays(), timeout=15, what="overlay")
        time.sleep(0.2)
        desktop.drag(400 * f, 250 * f, 1200 * f, 750 * f)
        wait_until(lambda: not app.overlays(), timeout=15, what="overlay closed after the copy")
        time.sleep(0.3)
        close_main_again(app)


def measure_once(size, idle, captures):
    home = temp_home("vorlek-bench-mem-")
    desktop = app = None
    try:
        desktop = scene_desktop(size, home)
        desktop.size = size
        app = resident_vorlek(desktop, home / "vorlek", capture_mode="region", quick_copy=True)
        time.sleep(idle)
        figures = {}
        by_name, figures["idle after start"] = snapshot(app.proc.pid)
        details = {"idle after start": by_name}

        desktop.key("super+shift+2")
        wait_until(lambda: app.overlays(), timeout=15, what="overlay")
        time.sleep(2.0)
        details["overlay open"], figures["overlay open"] = snapshot(app.proc.pid)
        desktop.key("Escape")
        wait_until(lambda: not app.overlays(), timeout=15, what="overlay closed")
        time.sleep(1.0)
        close_main_again(app)
        time.sleep(idle)
        details["idle after a cancelled capture"], figures["idle after a cancelled capture"] = snapshot(app.proc.pid)
        if captures:
            quick_copies(app, desktop, captures)
            time.sleep(idle)
            state = f"idle after {captures} more quick copies"
            details[state], figures[state] = snapshot(app.proc.pid)
        return figures, details
    finally:
        if app:
            app.stop()
        if desktop:
            desktop.stop()
        remove_home(home)


def measure_size(size, runs, idle, captures, report):
    readings = [measure_once(size, idle, captures) for _ in range(runs)]
    report.line(f"{size}  ({runs} fresh starts, {idle:.0f} s idle before each idle reading)")
    for state in readings[0][0]:
        values = [figures[state] for figures, _ in readings]
        verdict = ""
        if state.startswith("idle"):
            verdict = "   meets the target" if statistics.median(values) <= TARGET_MB else "   over the target"
        report.line(f"  {state:32s} median {statistics.median(values):6.1f}   (runs: "
                    + ", ".join(f"{v:.1f}" for v in values) + f"){verdict}")
        report.line(f"  {'':32s} (last run by process: {describe(readings[-1][1][state])})")
        report.keep(f"memory.{size}.{state}", values, unit="MB")
    report.line()


def main():
    exit_cleanly_on_sigterm()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--captures", type=int, default=50)
    args = parser.parse_args()
    report = Report("idle-memory")
    report.line(f"== Memory: PSS of the program and its WebKit processes, main window closed "
                f"(MB; target <= {TARGET_MB} MB idle)")
    try:
        for size in args.sizes.split(","):
            measure_size(size, args.runs, args.idle, args.captures, report)
    finally:
        report.close()


if __name__ == "__main__":
    main()
