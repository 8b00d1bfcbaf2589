"""Shared set-up for the benchmarks, on top of the end-to-end harness (private Xvfb + openbox,
the real program with its own HOME): a desktop showing a UI-like picture, and the program
resident with its main window closed, as it is when someone presses the hotkey."""
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from conftest import Desktop, Vorlek, wait_until  # noqa: E402  (the harness lives with the tests)

from ui_scene import make_scene  # noqa: E402

HOTKEYS_READY = "hotkey (yangi region) ro'yxatga olindi"

# Places to watch, on a 1920x1080 grid: bright parts of the picture's windows, away from the
# middle (where a peer shows its help box), the left edge and the top panel.
WATCH_POINTS = [(150, 500), (1600, 650), (330, 950), (1700, 1000), (1250, 960), (560, 560), (1780, 300)]


def exit_cleanly_on_sigterm():
    """A time limit ends a benchmark with SIGTERM: leave through the finally blocks, which stop
    every started process by PID."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


def temp_home(prefix):
    return Path(tempfile.mkdtemp(prefix=prefix))


def remove_home(path):
    shutil.rmtree(path, ignore_errors=True)


def scene_desktop(size, home):
    """A desktop of size 'WxH' with the UI-like picture on its root window."""
    width, height = (int(v) for v in size.split("x"))
    desktop = Desktop(size=size)
    desktop.set_background(make_scene(home / f"scene-{size}.png", width, height))
    return desktop


def resident_vorlek(desktop, home, **settings):
    """The program started, hotkeys registered, main window closed to the background."""
    app = Vorlek(desktop, home)
    app.write_settings(**settings)
    app.start(wait_main=False)
    wait_main_window(app)
    wait_until(lambda: HOTKEYS_READY in app.log_text(), timeout=20, what="hotkeys registered")
    close_main_window(app)
    time.sleep(1.0)
    return app


def viewable_main_window(app):
    """The main window when it is shown, else None (looked up once: a window list read while
    windows come and go can miss it, and xwininfo without a window id waits for a click)."""
    main = app.main_window()
    return main if main and app.is_viewable(main) else None


def wait_main_window(app, timeout=20):
    return wait_until(lambda: viewable_main_window(app), timeout=timeout, what="main window")


def close_main_window(app, timeout=20):
    """Closes the main window like its close button; asks again while it is still shown (a
    request that arrives while the program is still setting up can go unanswered)."""
    main = wait_until(app.main_window, what="main window")
    end = time.monotonic() + timeout
    while app.is_viewable(main):
        if time.monotonic() > end:
            raise AssertionError("the main window stayed open")
        app.close_window(main)
        time.sleep(0.5)
    return main


def pointer_out_of_the_way(desktop, screen_width):
    """Pointer on the top panel, far from the watched points and any magnifier near it."""
    desktop.run("xdotool", "mousemove", str(int(screen_width * 0.97)), "10", check=True)


def timed_run(desktop, *args):
    """Runs a short command on the desktop; returns its wall time in seconds."""
    start = time.monotonic()
    subprocess.run(list(args), env=desktop.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start
