"""Idle CPU and memory: CPU time used by the program and every process under it (the WebKit web
and network processes) over an idle stretch with the main window closed, after start and after a
number of quick-copy captures, from the scheduler's nanosecond counts per thread; total PSS at the
same points. Flameshot's daemon (and whatever it started) is measured over the same stretches, on
the same desktop.

Usage: idle_cpu.py [--runs N] [--sizes 1920x1080,3840x2160] [--idle SECONDS] [--captures 1,10] [--stretches N]"""
import os
import time

from capture_rig import run_sizes, stage
from idle_memory import descendants, describe, snapshot
from quick_copy_latency import quick_copy_once

CPU_TARGET = 0.02  # seconds in 30 s
SAMPLE_EVERY = 0.25  # seconds between readings of the threads' times


def thread_runtimes(pid):
    """{thread id: nanoseconds on a CPU} of a process's living threads, from the scheduler."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            out[tid] = int(open(f"/proc/{pid}/task/{tid}/schedstat").read().split()[0])
        except OSError:
            continue
    return out


def cpu_over(pids, seconds):
    """{pid: CPU seconds over the next `seconds`}. The threads are read every SAMPLE_EVERY seconds,
    so one that ends (WebKit's and GLib's workers come and go while idle) counts up to its last
    reading and one that starts counts whole. The clock ticks of /proc/PID/stat would cut each
    process's figure to 10 ms, turning a few milliseconds into 0.03 s."""
    first, last = {}, {}
    end = time.monotonic() + seconds
    baseline = True
    while True:
        for pid in pids:
            try:
                threads = thread_runtimes(pid)
            except OSError:
                continue
            for tid, ns in threads.items():
                first.setdefault((pid, tid), ns if baseline else 0)
                last[(pid, tid)] = ns
        baseline = False
        left = end - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(SAMPLE_EVERY, left))
    used = {}
    for (pid, tid), ns in last.items():
        used[pid] = used.get(pid, 0.0) + (ns - first[(pid, tid)]) / 1e9
    return used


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
    per = cpu_over([pid for pids in trees.values() for pid in pids], seconds)
    used, busiest = {}, {}
    for who, pids in trees.items():
        mine = {pid: per[pid] for pid in pids if pid in per}
        used[who] = sum(mine.values())
        label = names(mine)
        busiest[who] = ", ".join(f"{label[p]} {v * 1000:.1f} ms" for p, v in sorted(mine.items(), key=lambda kv: -kv[1])[:3]
                                 if v >= 0.0001)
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
                # Consecutive stretches: the first holds what a web process still tidies up after
                # a page load (its garbage collection and memory release), the next what stays.
                stretches = [idle_cpu(roots, args.idle) for _ in range(args.stretches)]
                used, busiest = stretches[0]
                by_name, pss = snapshot(s.app.proc.pid)
                line = f"  run {run} {state:26s} CPU vorlek {used['vorlek']:.3f} s"
                if "flameshot" in used:
                    line += f", flameshot {used['flameshot']:.3f} s"
                if len(stretches) > 1:
                    line += ";  next stretch" + "".join(
                        f" vorlek {u['vorlek']:.3f} s" + (f", flameshot {u['flameshot']:.3f} s" if "flameshot" in u else "")
                        for u, _ in stretches[1:])
                line += f";  PSS vorlek {pss:.0f} MB"
                if "flameshot" in roots:
                    _, fpss = snapshot(roots["flameshot"])
                    line += f", flameshot {fpss:.0f} MB"
                report.line(line)
                report.line(f"  {'':33s} busiest: {busiest['vorlek'] or '-'};  PSS by process: {describe(by_name)}")
                report.keep(f"idle_cpu.{size}.{state}.vorlek", [used["vorlek"]], unit="s")
                for k, (u, _) in enumerate(stretches[1:], start=2):
                    report.keep(f"idle_cpu.{size}.{state}.stretch{k}.vorlek", [u["vorlek"]], unit="s")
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
    parser.add_argument("--stretches", type=int, default=2, help="idle stretches one after another at each point")
    parser.add_argument("--captures", type=lambda t: [int(x) for x in t.split(",")], default=[1, 10])


def main():
    run_sizes("idle-cpu", "== Idle CPU and PSS: the program and its WebKit processes vs Flameshot's daemon",
              measure_size, default_runs=1, more_options=options)


if __name__ == "__main__":
    main()
