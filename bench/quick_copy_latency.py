"""Quick copy: from the drag's button release to a PNG readable with
`xclip -selection clipboard -t image/png -o`, for a selection of 800x500 at 1920x1080 and of
1600x1000 at 3840x2160. Vorlek runs with
quick_copy on (release = accept); Flameshot's path is its gui, the same drag, then Ctrl+C, timed
both from the release and from the Ctrl+C. The clipboard is left without an owner before each run,
so the first PNG that reads back is the new one.

Usage: quick_copy_latency.py [--runs N] [--sizes 1920x1080,3840x2160]"""
import statistics
import subprocess
import time

from capture_rig import close_main_again, run_sizes, stage, turns
from desktop_setup import pointer_out_of_the_way
from figures import ms
from screen_probe import POLL

def selection(size):
    """The dragged rectangle (x0, y0, x1, y1) in screen pixels: 800x500 at 1080p, scaled with the
    screen's width above that."""
    factor = max(1, int(size.split("x")[0]) // 1920)
    return 400 * factor, 250 * factor, 1200 * factor, 750 * factor

OVERLAY_TIMEOUT = 15
CLIPBOARD_TIMEOUT = 20
SETTLE = 0.8  # after the overlay is painted, before the drag: the page takes over the pointer


def drag_until_release(desktop, x0, y0, x1, y1, steps=12):
    """Presses at (x0, y0), moves in spaced steps (quicker moves do not register as a selection)
    and releases at (x1, y1); returns the time right after the release was sent."""
    desktop.run("xdotool", "mousemove", str(x0), str(y0), check=True)
    time.sleep(0.05)
    desktop.run("xdotool", "mousedown", "1", check=True)
    for i in range(1, steps + 1):
        desktop.run("xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps),
                    check=True)
        time.sleep(0.02)
    desktop.run("xdotool", "mouseup", "1", check=True)
    return time.monotonic()


def png_width(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or len(data) < 24:
        return 0
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def read_clipboard_png(desktop, probe):
    """The clipboard's PNG as xclip reads it; b"" while the clipboard has no owner (xclip would
    wait for one) or when the read takes too long."""
    if probe.clipboard_owner() == 0:
        return b""
    try:
        return subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"],
                              env=desktop.env, capture_output=True, timeout=10).stdout
    except subprocess.TimeoutExpired:
        return b""


def wait_clipboard_png(desktop, probe, since, min_width):
    """Seconds from `since` until xclip reads a PNG at least min_width wide (None on timeout),
    and the PNG's size."""
    end = time.monotonic() + CLIPBOARD_TIMEOUT
    while time.monotonic() < end:
        size = png_width(read_clipboard_png(desktop, probe))
        if size and size[0] >= min_width:
            return time.monotonic() - since, size
        time.sleep(POLL)
    return None, None


def quick_copy_once(s, size):
    """One capture through the hotkey copied at release on stage s, waiting as a person would:
    the overlay up, the drag, the PNG on the clipboard, the overlay gone, the main window kept
    closed. True when the copy arrived."""
    desktop, probe, watch = s.desktop, s.probe, s.watch
    probe.clear_clipboard()
    pointer_out_of_the_way(desktop, probe.width)
    desktop.key("super+shift+2")
    if probe.wait(watch.is_dimmed, OVERLAY_TIMEOUT) is None:
        desktop.key("Escape")
        return False
    time.sleep(0.8)
    x0, y0, x1, y1 = selection(size)
    released = drag_until_release(desktop, x0, y0, x1, y1)
    elapsed, _ = wait_clipboard_png(desktop, probe, released, (x1 - x0) - 2)
    probe.wait(watch.is_clear, 10)
    time.sleep(0.5)
    close_main_again(s.app)
    return elapsed is not None


def measure_size(size, args, report):
    with stage(size, "vorlek-bench-copy-", capture_mode="region", quick_copy=True) as s:
        desktop, app, peer, probe, watch = s.desktop, s.app, s.peer, s.probe, s.watch
        x0, y0, x1, y1 = selection(size)
        min_width = (x1 - x0) - 2

        results = {"vorlek": [], "flameshot": [], "flameshot-from-ctrl-c": []}
        sizes = {}
        for i in range(args.runs):
            for who in turns(["vorlek", "flameshot"] if peer else ["vorlek"], i):
                probe.clear_clipboard()
                pointer_out_of_the_way(desktop, probe.width)
                if who == "vorlek":
                    desktop.key("super+shift+2")
                else:
                    peer.open_gui()
                if probe.wait(watch.is_dimmed, OVERLAY_TIMEOUT) is None:
                    report.line(f"  {who}: run {i} no overlay appeared")
                    desktop.key("Escape")
                    if who == "flameshot":
                        peer.end_gui()
                    continue
                time.sleep(SETTLE)
                released = drag_until_release(desktop, x0, y0, x1, y1)
                if who == "flameshot":
                    desktop.key("ctrl+c")
                    copied = time.monotonic()
                elapsed, png = wait_clipboard_png(desktop, probe, released, min_width)
                if elapsed is None:
                    report.line(f"  {who}: run {i} no PNG on the clipboard within {CLIPBOARD_TIMEOUT} s")
                    desktop.key("Escape")
                else:
                    results[who].append(elapsed)
                    sizes[who] = png
                    if who == "flameshot":
                        results["flameshot-from-ctrl-c"].append(elapsed - (copied - released))
                probe.wait(watch.is_clear, 10)
                if who == "flameshot":
                    peer.end_gui()
                else:
                    time.sleep(1.0)
                    close_main_again(app)
                time.sleep(0.6)

        report.line(f"{size}  (selection {x1 - x0}x{y1 - y0} at {x0},{y0}; PNG sizes read back: "
                    + ", ".join(f"{k} {v[0]}x{v[1]}" for k, v in sizes.items()) + ")")
        report.line(f"  vorlek    release -> PNG readable:            {ms(results['vorlek'])}")
        report.line(f"  flameshot release -> Ctrl+C -> PNG readable:  {ms(results['flameshot'])}")
        report.line(f"  flameshot Ctrl+C -> PNG readable:             {ms(results['flameshot-from-ctrl-c'])}")
        for key, values in results.items():
            report.keep(f"quick_copy.{size}.{key}", values)
        v, f = results["vorlek"], results["flameshot-from-ctrl-c"]
        if v and f:
            report.line(f"  ratio vorlek (from release) / flameshot (from Ctrl+C), medians: "
                        f"{statistics.median(v) / statistics.median(f):.2f}")
        report.line()


def main():
    run_sizes("quick-copy-latency", "== Quick copy: button release -> PNG readable through xclip", measure_size,
              default_runs=5)


if __name__ == "__main__":
    main()
