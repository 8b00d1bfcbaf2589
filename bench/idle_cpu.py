"""Idle CPU and memory: CPU seconds (user + system) used by the program and every process under it
(the WebKit web and network processes) over an idle stretch with the main window closed, after
start and after a number of quick-copy captures; total PSS at the same points. Flameshot's daemon
(and whatever it started) is measured over the same stretches, on the same desktop.

Usage: idle_cpu.py [--runs N] [--sizes 1920x1080,3840x2160] [--idle SECONDS] [--captures 1,10]"""
import os
import time

from capture_rig import run_sizes, stage
from idle_memory import descendants, describe, snapshot
from quick_copy_latency import quick_copy_once

CPU_TARGET = 0.02  # seconds in 30 s
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    """{pid: user + system seconds} of the processes still there."""
    out = {}
    for pid in pids:
        try:
            stat = open(f"/proc/{pid}/stat").read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        out[pid] = (int(fields[11]) + int(fields[12])) / TICK
    return out


def names(pids):
    out = {}
    for pid in pids:
        try:
            out[pid] = open(f"/proc/{pid}/comm").read().strip()
        except OSError:
            out[pid] = "?"
    return out


def idle_cpu(roots, seconds):
    """CPU seconds each root's process tree used over `seconds`, and the busiest processes."""
    trees = {who: descendants(pid) for who, pid in roots.items()}
    before = {who: cpu_seconds(pids) for who, pids in trees.items()}
    time.sleep(seconds)
    used, busiest = {}, {}
    for who, pids in trees.items():
        after = cpu_seconds(pids)
        per = {pid: after[pid] - before[who].get(pid, after[pid]) for pid in after}
        used[who] = sum(per.values())
        label = names(per)
        busiest[who] = ", ".join(f"{label[p]} {v:.2f}" for p, v in sorted(per.items(), key=lambda kv: -kv[1])[:3] if v > 0)
    return used, busiest


def measure_size(size, args, report):
    report.line(f"{size}  ({args.idle:.0f} s idle stretches, main window closed; CPU target <= {CPU_TARGET} s / 30 s)")
    for run in range(args.runs):
        with stage(size, "vorlek-bench-cpu-", capture_mode="region", quick_copy=True) as s:
            roots = {"vorlek": s.app.proc.pid}
            if s.peer:
                roots["flameshot"] = s.peer.daemon.pid
            time.sleep(args.settle)
            done = 0

            def reading(state):
                used, busiest = idle_cpu(roots, args.idle)
                by_name, pss = snapshot(s.app.proc.pid)
                line = f"  run {run} {state:26s} CPU vorlek {used['vorlek']:.2f} s"
                if "flameshot" in used:
                    line += f", flameshot {used['flameshot']:.2f} s"
                line += f";  PSS vorlek {pss:.0f} MB"
                if "flameshot" in roots:
                    _, fpss = snapshot(roots["flameshot"])
                    line += f", flameshot {fpss:.0f} MB"
                report.line(line)
                report.line(f"  {'':33s} busiest: {busiest['vorlek'] or '-'};  PSS by process: {describe(by_name)}")
                report.keep(f"idle_cpu.{size}.{state}.vorlek", [used["vorlek"]], unit="s")
                report.keep(f"idle_pss.{size}.{state}.vorlek", [pss], unit="MB")

            reading("after start")
            for target in args.captures:
                while done < target:
                    if not quick_copy_once(s, size):
                        report.line(f"  run {run} capture {done + 1}: no copy")
                    done += 1
                time.sleep(args.settle)
                reading(f"after {done} capture(s)")
    report.line()


def options(parser):
    parser.add_argument("--idle", type=float, default=30.0)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds before each idle stretch")
    parser.add_argument("--captures", type=lambda t: [int(x) for x in t.split(",")], default=[1, 10])


def main():
    run_sizes("idle-cpu", "== Idle CPU and PSS: the program and its WebKit processes vs Flameshot's daemon",
              measure_size, default_runs=1, more_options=options)


if __name__ == "__main__":
    main()
