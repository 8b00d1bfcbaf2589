"""Capture latency, seen from outside: from the trigger to the overlay's dimmed picture on screen
(root pixels turn into one uniform darkening of the picture at every watched point) and to the
complete overlay (the settled look a drag starts from: the page's dim and its hint, held 0.3 s);
also whether a darker frame showed before the settled one. Vorlek is
triggered by its hotkey through `xdotool key`, with its main window closed (the usual case) and
open (it is hidden first); Flameshot by spawning `flameshot gui` with its daemon running. The
contenders take turns in a rotating order on the same screen, each capture cancelled with Escape.

Usage: capture_latency.py [--runs N] [--sizes 1920x1080,3840x2160] [--snapshot] [--gap SECONDS]"""
import re
import statistics
import subprocess
import time

from capture_rig import close_main_again, run_sizes, stage, turns
from desktop_setup import timed_run, viewable_main_window, wait_until
from figures import OUT, ms

TARGETS = {"1920x1080": 0.240, "3840x2160": 0.500}
PEER_SHARE = 0.75  # at most this fraction of Flameshot's time
OVERLAY_TIMEOUT = 15
AFTER_CANCEL = 1.0  # the main window may come back this long after the overlay closes
SETTLED = 0.3  # a look held this long is the settled one
SAME_DIM = 0.06  # dim ratios closer than this are the same dim
POLL = 0.002
STAGE_LINE = re.compile(r"\d+(\.\d+)?\s?ms\b")
FAILURES = OUT / "failures"

CLOSED, OPEN, PEER = "vorlek", "vorlek, main window open", "flameshot"


class Seen:
    """One capture as the user saw it: seconds from the trigger to the first dimmed picture and to
    the complete overlay (the settled look: the page's dim and, for Vorlek, its hint), and whether
    a darker frame than the settled one showed first."""

    def __init__(self):
        self.dimmed = None
        self.complete = None
        self.darker_first = False


def follow_overlay(watch, start, wants_hint):
    """Samples the screen until one complete look has held SETTLED seconds (or the time is up)."""
    seen = Seen()
    samples = []  # (seconds since the trigger, dim ratio or None, hint shown)
    end = time.monotonic() + OVERLAY_TIMEOUT
    while time.monotonic() < end:
        t = time.monotonic() - start
        ratio, hint = watch.look()
        samples.append((t, ratio, hint))
        if ratio is not None and seen.dimmed is None:
            seen.dimmed = t
        if ratio is not None and (hint or not wants_hint):
            # The run of complete samples with (nearly) this ratio that ends now.
            k = len(samples) - 1
            while k > 0:
                _, r, h = samples[k - 1]
                if r is None or abs(r - ratio) > SAME_DIM or not (h or not wants_hint):
                    break
                k -= 1
            if t - samples[k][0] >= SETTLED:
                seen.complete = samples[k][0]
                seen.darker_first = any(r is not None and r < ratio - SAME_DIM for _, r, _ in samples[:k])
                return seen
        time.sleep(POLL)
    return seen


def capture_once(desktop, watch, trigger, wants_hint, snapshot=None):
    """What the user saw after trigger() (see Seen), and whether the screen returned to the
    picture after Escape. A failed run leaves a picture of the screen."""
    start = time.monotonic()
    trigger()
    seen = follow_overlay(watch, start, wants_hint)
    if seen.complete is None:
        snapshot = snapshot or FAILURES / f"no-overlay-{watch.probe.width}-{time.strftime('%H%M%S')}.png"
    if snapshot:
        snapshot.parent.mkdir(parents=True, exist_ok=True)
        desktop.run("import", "-window", "root", str(snapshot))
    desktop.key("Escape")
    cleared = watch.probe.wait(watch.is_clear, 10)
    return seen, cleared is not None


def open_main(app):
    """Brings the main window back the way a user does: launching the program again."""
    if not viewable_main_window(app):
        app.launch_again()
        wait_until(lambda: viewable_main_window(app), what="main window shown")
        time.sleep(1.0)


class Contenders:
    """One capture of each kind, each preparing its own starting state."""

    def __init__(self, desktop, app, peer, watch, report, gap=0.0):
        self.desktop, self.app, self.peer, self.watch, self.report = desktop, app, peer, watch, report
        self.gap = gap
        self.reshown = 0

    def names(self):
        return [CLOSED, OPEN] + ([PEER] if self.peer else [])

    def run(self, who, snapshot=None):
        if who == PEER:
            seen, cleared = capture_once(self.desktop, self.watch, self.peer.open_gui, False, snapshot)
            self.peer.end_gui()
            return seen, cleared
        if who == CLOSED:
            close_main_again(self.app)
        else:
            open_main(self.app)
        time.sleep(self.gap)
        keys = []
        trigger = lambda: keys.append(subprocess.Popen(["xdotool", "key", "super+shift+2"], env=self.desktop.env))
        seen, cleared = capture_once(self.desktop, self.watch, trigger, True, snapshot)
        for k in keys:
            k.wait()
        time.sleep(AFTER_CANCEL)
        if who == CLOSED and viewable_main_window(self.app):
            self.reshown += 1
        if seen.complete is None:
            presses = self.app.log_text().count("bosildi: Pressed")
            self.report.line(f"  {who}: {presses} hotkey presses logged so far; last log lines:")
            for line in [l for l in self.app.log_text().splitlines() if "CONSOLE" not in l][-4:]:
                self.report.line(f"    {line}")
        return seen, cleared


def ratio_line(report, key, what, v, f):
    if v and f:
        ratio = statistics.median(v) / statistics.median(f)
        report.line(f"  ratio vorlek/flameshot, {what} (medians): {ratio:.2f}   (target <= {PEER_SHARE:.2f})")
        report.data["figures"][key] = ratio


def print_results(report, size, contenders, results, first, runs, xdotool_cost, app):
    report.line(f"{size}  (watching {len(contenders.watch.points)} points and the hint; {runs} runs each after "
                f"one first capture kept apart; load average {' '.join(open('/proc/loadavg').read().split()[:3])})")
    for who in contenders.names():
        seen = results[who]
        dimmed = [x.dimmed for x in seen]
        complete = [x.complete for x in seen]
        report.line(f"  {who:25s} trigger -> dimmed picture:   {ms(dimmed)}")
        report.line(f"  {'':25s} trigger -> overlay complete: {ms(complete)}")
        darker = sum(1 for x in seen if x.darker_first)
        if who != PEER:
            report.line(f"  {'':25s} a darker frame before the settled one: {darker} of {len(seen)} runs")
        if who in first:
            x = first[who]
            report.line(f"  {'':25s} first capture after start: dimmed {x.dimmed * 1000:.0f} ms, complete "
                        f"{x.complete * 1000:.0f} ms{', a darker frame first' if x.darker_first else ''}")
            report.data["figures"][f"capture.{size}.{who}.first_complete"] = x.complete
        report.keep(f"capture.{size}.{who}", dimmed)
        report.keep(f"capture_complete.{size}.{who}", complete)
    v, f = results[CLOSED], results.get(PEER)
    if v and f:
        peer = [x.complete for x in f]
        ratio_line(report, f"capture.{size}.ratio", "dimmed picture", [x.dimmed for x in v], peer)
        ratio_line(report, f"capture_complete.{size}.ratio", "overlay complete", [x.complete for x in v], peer)
        if CLOSED in first and PEER in first:
            ratio_line(report, f"capture_first.{size}.ratio", "first capture, complete", [first[CLOSED].complete],
                       [first[PEER].complete])
    target = TARGETS.get(size)
    if v and target:
        verdict = "meets" if statistics.median([x.complete for x in v]) <= target else "misses"
        report.line(f"  target <= {target * 1000:.0f} ms (overlay complete, main window closed): {verdict} it")
    if contenders.reshown:
        report.line(f"  note: after {contenders.reshown} of {runs + 1} cancelled captures started with the main "
                    f"window closed, the main window came back (closed again before the next run)")
    report.line(f"  (Vorlek's figures include starting xdotool: `xdotool key` takes "
                f"{statistics.median(xdotool_cost) * 1000:.0f} ms wall here; Flameshot's include starting "
                f"the `flameshot gui` client)")
    stage_lines = [l for l in app.log_text().splitlines() if "CONSOLE" not in l and STAGE_LINE.search(l)]
    if not stage_lines:
        report.line("  stage timings: the program logs none; skipped")
    else:
        report.line("  the program's own timing lines (last 10):")
        for line in stage_lines[-10:]:
            report.line(f"    {line}")
    report.line()


def measure_size(size, args, report):
    runs, snapshot = args.runs, args.snapshot
    with stage(size, "vorlek-bench-cap-", keep_home=snapshot, capture_mode="region", quick_copy=False) as s:
        contenders = Contenders(s.desktop, s.app, s.peer, s.watch, report, args.gap)

        xdotool_cost = [timed_run(s.desktop, "xdotool", "key", "shift") for _ in range(3)]
        names = contenders.names()
        results = {who: [] for who in names}
        first = {}
        for i in range(runs + 1):
            for who in turns(names, i):
                shot = s.home / f"{who.replace(' ', '-').replace(',', '')}-{size}.png" if (snapshot and i == 1) else None
                seen, cleared = contenders.run(who, shot)
                if shot:
                    report.line(f"  snapshot of the {who} overlay: {shot}")
                if seen.complete is None:
                    report.line(f"  {who}: run {i} saw no complete overlay (dimmed after {seen.dimmed}; "
                                f"last pixels {s.watch.last})")
                elif i == 0:
                    first[who] = seen
                else:
                    results[who].append(seen)
                if not cleared:
                    report.line(f"  {who}: the screen did not return to the picture after Escape")
                    time.sleep(2)
                time.sleep(0.6)
        if not s.peer:
            report.line("  flameshot is not installed: no peer figures")
        print_results(report, size, contenders, results, first, runs, xdotool_cost, s.app)


def main():
    run_sizes("capture-latency", "== Capture: trigger -> dimmed picture, and -> overlay complete (seen on the root window)",
              measure_size, default_runs=6,
              more_options=options)


def options(parser):
    parser.add_argument("--snapshot", action="store_true", help="keep a picture of each overlay (and the folder)")
    parser.add_argument("--gap", type=float, default=0.0,
                        help="seconds idle before each Vorlek capture: with a few seconds, each capture finds "
                             "the program as a person usually does, settled since the last one")


if __name__ == "__main__":
    main()
