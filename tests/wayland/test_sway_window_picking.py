"""Window picking on sway (inside tests/wayland/testbed.sh): the program lists the compositor's
windows from sway's IPC tree, so in window mode a click on a floating window takes exactly that
window, and quick copy puts its picture on the clipboard."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from conftest import APP_ID, wait_until  # noqa: E402

import seat_input  # noqa: E402

HERE = Path(__file__).resolve().parent
BINARY = os.environ.get("VORLEK_BINARY", str(HERE.parents[1] / "build" / "vorlek"))
MAIN = "Vorlek"
PLACE = (200, 150, 400, 300)  # x, y, width, height of the window to pick

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


def swaymsg(*args):
    return subprocess.run(["swaymsg", *args], capture_output=True, text=True, check=True, timeout=10).stdout


def sway_nodes(pid):
    found = []

    def walk(node):
        if node.get("pid") == pid:
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(swaymsg("-r", "-t", "get_tree")))
    return found


GREEN = (0x1a, 0xcc, 0x33)  # the test window's top-right quarter


def screen_pixel(x, y):
    ppm = subprocess.run(["grim", "-g", f"{x},{y} 1x1", "-t", "ppm", "-"], capture_output=True, timeout=10).stdout
    return tuple(ppm[-3:])


@pytest.fixture
def floating_window():
    proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "plain_window.py"), "Sinov oynasi"],
                            stdout=subprocess.PIPE, text=True)
    try:
        assert proc.stdout.readline().strip() == "ready"
        # GTK reports the window mapped before sway has shown it.
        wait_until(lambda: sway_nodes(proc.pid), timeout=10, what="the test window on sway")
        x, y, w, h = PLACE
        def placed():
            if any(n["rect"] == {"x": x, "y": y, "width": w, "height": h} for n in sway_nodes(proc.pid)):
                return True
            # Asked again until it holds: a client's own first configure can still undo it.
            swaymsg(f"[pid={proc.pid}] floating enable, resize set {w} {h}, move position {x} {y}")
            time.sleep(0.2)
            return False
        wait_until(placed, timeout=10, what="the test window at its place")
        # sway's tree shows the size it asked for at once; the client draws it a little later.
        wait_until(lambda: screen_pixel(x + w - 3, y + 3) == GREEN and screen_pixel(x + w + 3, y + 3) != GREEN,
                   timeout=10, what="the test window drawn at its size")
        yield proc
    finally:
        proc.terminate()
        proc.wait(timeout=10)


@pytest.fixture
def pointer():
    """The test bed's virtual pointer: "move X Y" in layout pixels, "press", "release"."""
    size = seat_input.layout_size()

    def do(command):
        if command.startswith("move "):
            x, y = command.split()[1:3]
            seat_input.move(int(x), int(y), size)
        else:
            seat_input.pointer(command)
    return do


@pytest.fixture
def vorlek_window_mode(pointer):
    home = Path(tempfile.mkdtemp())
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
    env.pop("DISPLAY", None)
    config = home / ".config" / APP_ID
    config.mkdir(parents=True)
    (config / "settings.json").write_text(json.dumps({"save_dir": str(home / "history"), "retention": "never",
                                                      "capture_mode": "window", "quick_copy": True}))
    log = open(home / "vorlek.log", "ab")
    proc = subprocess.Popen([BINARY], env=env, stdout=log, stderr=subprocess.STDOUT)
    proc.home = home
    proc.log_text = lambda: (home / "vorlek.log").read_text(errors="replace")
    yield proc
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    log.close()


def clipboard_png():
    types = subprocess.run(["wl-paste", "--list-types"], capture_output=True, text=True, timeout=10).stdout
    if "image/png" not in types.split():
        return None
    return subprocess.run(["wl-paste", "-t", "image/png"], capture_output=True, timeout=10).stdout


def test_window_mode_takes_the_clicked_sway_window(floating_window, pointer, vorlek_window_mode, tmp_path):
    from page_reader import Atspi, PageReader
    x, y, w, h = PLACE
    pointer(f"move {int(os.environ['TESTBED_SIZE'].split('x')[0]) - 1} 1")  # the cursor out of the pictures' way
    expected = tmp_path / "expected.png"
    subprocess.run(["grim", "-g", f"{x},{y} {w}x{h}", str(expected)], check=True, timeout=10)
    subprocess.run(["wl-copy", "--clear"], timeout=10)

    wait_until(lambda: sway_nodes(vorlek_window_mode.pid), timeout=30, what="main window on sway")
    reader = PageReader(vorlek_window_mode.pid)
    button = reader.wait_for(MAIN, lambda n: n.role == "push button" and n.name.startswith("Vorlek ol"),
                             timeout=30, what="capture button")
    Atspi.Action.do_action(button.accessible, 0)
    try:
        reader.wait_for(MAIN, lambda n: "Oyna ustiga boring" in n.text, timeout=20, what="window-picking hint")
    except AssertionError as e:
        raise AssertionError(f"{e}; the program's log:\n{vorlek_window_mode.log_text()}") from None

    for step in range(5):  # a few moves, as a hand makes, ending inside the window
        pointer(f"move {x + 60 + 10 * step} {y + 50 + 8 * step}")
        time.sleep(0.1)
    time.sleep(0.3)  # the hover reaches the page
    pointer("press")
    pointer("release")

    try:
        png = wait_until(clipboard_png, timeout=20, what="a PNG on the clipboard")
    except AssertionError as e:
        raise AssertionError(f"{e}; the program's log:\n{vorlek_window_mode.log_text()}") from None
    got = tmp_path / "got.png"
    got.write_bytes(png)
    size = subprocess.run(["identify", "-format", "%wx%h", str(got)], capture_output=True, text=True,
                          check=True, timeout=10).stdout
    assert size == f"{w}x{h}", f"the picked area is {size}, not the window's {w}x{h}"
    compare = subprocess.run(["compare", "-metric", "AE", str(got), str(expected), "null:"],
                             capture_output=True, text=True, timeout=30)
    assert compare.stderr.strip() == "0", f"the copy differs from the window on screen: {compare.stderr}"
    assert len(list((vorlek_window_mode.home / "history").glob("vorlek-*.png"))) == 1
