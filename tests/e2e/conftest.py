"""End-to-end fixtures: a private Xvfb + openbox per test and the real program with its own
HOME and XDG folders. Processes are started here and stopped here, by PID."""
import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from processes import end_process
from program_log import assert_no_criticals

BINARY = os.environ.get("VORLEK_BINARY", str(Path(__file__).resolve().parents[2] / "build" / "vorlek"))
APP_ID = "uz.vorlek.Vorlek"
EDITOR_TITLE = "Vorlek — Muharrir"


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    """Xvfb (-noreset, so a picture put on the root stays) with openbox."""

    def __init__(self, size="1920x1080", window_manager=True):
        # The server picks a free display number itself (-displayfd), so test runs side by side
        # never share a server.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-noreset", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.number = int(numbers.readline().strip())
        self.display = f":{self.number}"
        wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{self.number}"), what="Xvfb")
        self.env = dict(os.environ, DISPLAY=self.display)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK" in self.run("xprop", "-root").stdout, what="openbox")
        self.background = None

    def run(self, *args, check=False, timeout=30, **kw):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, check=check,
                              timeout=timeout, **kw)

    def run_bytes(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout).stdout

    def set_background(self, picture: Path):
        """Paints a picture on the root window (and keeps the painter alive until teardown)."""
        self.background = subprocess.Popen(["display", "-window", "root", str(picture)], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def key(self, *keys):
        self.run("xdotool", "key", *keys, check=True)

    def drag(self, x0, y0, x1, y1, steps=12):
        self.run("xdotool", "mousemove", str(x0), str(y0), check=True)
        time.sleep(0.05)
        self.run("xdotool", "mousedown", "1", check=True)
        for i in range(1, steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            self.run("xdotool", "mousemove", str(x), str(y), check=True)
            time.sleep(0.02)
        self.run("xdotool", "mouseup", "1", check=True)

    def screen_pixel(self, x, y):
        """(r, g, b) of one pixel on the screen."""
        return txt_rgb(self.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout)

    def picture_pixel(self, picture, x, y):
        """(r, g, b) of one pixel of a picture file."""
        return txt_rgb(self.run("convert", str(picture), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout)

    def clipboard_png(self):
        return self.run_bytes("xclip", "-selection", "clipboard", "-t", "image/png", "-o")

    def stop(self):
        for proc in (self.background, self.wm, self.xvfb):
            end_process(proc)


class Vorlek:
    """The real program with its own HOME and XDG folders."""

    def __init__(self, desktop: Desktop, home: Path):
        self.desktop = desktop
        self.home = home
        self.env = dict(desktop.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
        self.config_dir = home / ".config" / APP_ID
        self.cache_dir = home / ".cache" / APP_ID
        self.history_dir = home / "history"
        self.proc = None
        self.log_path = home / "vorlek.log"

    def write_settings(self, **values):
        self.config_dir.mkdir(parents=True, exist_ok=True)
        settings = {"save_dir": str(self.history_dir), "retention": "never"}
        settings.update(values)
        (self.config_dir / "settings.json").write_text(json.dumps(settings))

    def start(self, wait_main=True, **extra_env):
        self.env.update(extra_env)
        self.log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([BINARY], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        if wait_main:
            self.wait_main_window()
        return self

    def launch_again(self, timeout=15):
        return subprocess.run([BINARY], env=self.env, capture_output=True, timeout=timeout)

    def log_text(self):
        return self.log_path.read_text(errors="replace")

    def windows(self, name="^Vorlek$", only_visible=False):
        args = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + ["--name", name]
        return [int(w) for w in self.desktop.run(*args).stdout.split()]

    def main_window(self):
        """The decorated main window (GTK's tiny helper windows share the name)."""
        for w in self.windows():
            if self.geometry(w)[2] >= 200 and not self.is_override_redirect(w):
                return w
        return None

    def editor_window(self):
        """The visible editor window, if any."""
        for w in self.windows(name=f"^{EDITOR_TITLE}$", only_visible=True):
            if self.geometry(w)[2] >= 200:
                return w
        return None

    def wait_main_window(self, timeout=20):
        def shown():
            window = self.main_window()
            return window if window and self.is_viewable(window) else None
        return wait_until(shown, timeout=timeout, what="main window")

    def info(self, window):
        assert window, "no window"  # xwininfo without a valid id would wait for a click
        return self.desktop.run("xwininfo", "-id", str(window)).stdout

    def is_viewable(self, window):
        return "IsViewable" in self.info(window)

    def is_override_redirect(self, window):
        return "Override Redirect State: yes" in self.info(window)

    def geometry(self, window):
        info = self.info(window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values.get("Absolute upper-left X", 0), values.get("Absolute upper-left Y", 0),
                values.get("Width", 0), values.get("Height", 0))

    def overlays(self):
        """Override-redirect windows on screen: a parked overlay warming up after start is mapped
        wholly off screen and is no overlay yet."""
        def on_screen(w):
            x, y, width, height = self.geometry(w)
            return x + width > 0 and y + height > 0
        return [w for w in self.windows(only_visible=True) if self.is_override_redirect(w) and on_screen(w)]

    def close_and_wait_hidden(self, window):
        """Closes like the close button (once) and waits until the window is off screen."""
        self.close_window(window)
        wait_until(lambda: not self.is_viewable(window), timeout=3, what="window hidden on close")

    def close_window(self, window):
        """What the close button does: a WM_DELETE_WINDOW request to the window."""
        from Xlib import X, display as xdisplay
        from Xlib.protocol import event
        d = xdisplay.Display(self.desktop.display)
        try:
            target = d.create_resource_object("window", window)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            message = event.ClientMessage(window=target, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            target.send_event(message, event_mask=X.NoEventMask)
            # A round trip, not just a flush: the X server drops the unread requests of a client
            # that hangs up, so closing at once could lose the event when the server is busy.
            d.sync()
        finally:
            d.close()

    def stop(self):
        end_process(self.proc)
        if getattr(self, "log", None):
            self.log.close()


@pytest.fixture
def desktop():
    d = Desktop()
    yield d
    d.stop()


@pytest.fixture
def home():
    path = Path(tempfile.mkdtemp(prefix="vorlek-e2e-"))
    yield path
    shutil.rmtree(path, ignore_errors=True)


def web_processes(pid):
    """The program's web processes (inside the sandbox they are grandchildren, under bwrap)."""
    table = {}
    for line in subprocess.run(["ps", "-eo", "pid=,ppid=,comm="], capture_output=True, text=True).stdout.splitlines():
        child, parent, name = line.split(None, 2)
        table[int(child)] = (int(parent), name.strip())

    def descends(p):
        while p in table and p != pid:
            p = table[p][0]
        return p == pid

    return sorted(p for p, (_, name) in table.items() if name.startswith("WebKitWebProces") and descends(p))


@pytest.fixture
def vorlek(desktop, home):
    app = Vorlek(desktop, home)
    yield app
    app.stop()
    if app.log_path.exists():
        assert_no_criticals(app.log_text())


@pytest.fixture
def tray_item(vorlek):
    """The program started in full-screen mode, with its tray item on a stand-in tray host."""
    from status_notifier import TrayItem, TrayWatcher  # noqa: PLC0415 (needs the session bus)
    watcher = TrayWatcher()
    try:
        vorlek.write_settings(capture_mode="fullscreen")
        vorlek.start()
        yield TrayItem(*watcher.wait_item())
    finally:
        watcher.stop()


@pytest.fixture
def scene(desktop, home):
    """A known, non-uniform picture on the root window."""
    picture = home / "scene.png"
    desktop.run("convert", "-size", "1920x1080", "gradient:#c03020-#2040e0", "-fill", "#20d060",
                "-draw", "rectangle 400,300 900,700", "-fill", "#ffffff", "-draw", "circle 1400,500 1500,500",
                str(picture), check=True)
    desktop.set_background(picture)
    # What is on screen is the reference (the X server may reduce colours of the painted file).
    shown = home / "screen.png"
    desktop.run("import", "-window", "root", "-depth", "8", str(shown), check=True)
    return shown


def txt_rgb(txt):
    """(r, g, b) of ImageMagick's txt: output for one pixel, e.g. "0,0: (246,245,244) ..."."""
    return tuple(int(v) for v in txt.strip().splitlines()[-1].split("(")[1].split(")")[0].split(",")[:3])


def near(a, b, tolerance=6):
    """Two colours that differ by at most `tolerance` in every channel."""
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def crop(desktop, picture, box, out):
    """Writes the (x, y, w, h) part of a picture to `out`."""
    x, y, w, h = box
    desktop.run("convert", str(picture), "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(out), check=True)
    return out


def same_pixels(desktop: Desktop, a: Path, b: Path) -> bool:
    """True when two pictures have identical pixels (ImageMagick's absolute-error count is 0)."""
    result = desktop.run("compare", "-metric", "AE", str(a), str(b), "null:")
    return result.stderr.strip().split()[0] == "0" if result.stderr.strip() else False


def png_size(data: bytes):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
