"""Memory: total PSS (/proc/<pid>/smaps_rollup) of the program and every process under it (the
WebKit web and network processes), with the main window closed: idle after start, while a
capture's overlay is open, idle again after that capture was cancelled with Escape, and idle
after 1 and after --captures quick copies (each a drag copied at release), each reading --idle
seconds after the last capture ended.

Usage: idle_memory.py [--runs N] [--sizes 1920x1080,3840x2160] [--idle SECONDS] [--captures N]"""
import argparse
import statistics
import sys
import time
from pathlib import Path

from capture_rig import close_main_again, stage
from desktop_setup import exit_cleanly_on_sigterm, wait_until
from figures import Report
from quick_copy_latency import quick_copy_once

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


def measure_once(size, idle, captures):
    figures, details = {}, {}

    def reading(state):
        details[state], figures[state] = snapshot(s.app.proc.pid)

    with stage(size, "vorlek-bench-mem-", capture_mode="region", quick_copy=True) as s:
        desktop, app = s.desktop, s.app
        time.sleep(idle)
        reading("idle after start")
        desktop.key("super+shift+2")
        wait_until(lambda: app.overlays(), timeout=15, what="overlay")
        time.sleep(2.0)
        reading("overlay open")
        desktop.key("Escape")
        wait_until(lambda: not app.overlays(), timeout=15, what="overlay closed")
        time.sleep(1.0)
        close_main_again(app)
        time.sleep(idle)
        reading("idle after a cancelled capture")
        done = 0
        for target in sorted({1, captures} - {0}):
            while done < target:
                if not quick_copy_once(s, size):
                    print(f"{size}: quick copy {done + 1} brought no PNG", file=sys.stderr)
                done += 1
            time.sleep(idle)
            reading(f"idle after {done} quick cop{'y' if done == 1 else 'ies'}")
    return figures, details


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
    parser.add_argument("--runs", type=int, default=2)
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
