"""Window picking on sway (inside tests/wayland/testbed.sh): the program lists the compositor's
windows from sway's IPC tree, so in window mode a click on a floating window takes exactly that
window, and quick copy puts its picture on the clipboard."""
import os
import subprocess
import time
from pathlib import Path

import pytest

from wayland_program import WaylandVorlek, clipboard_png, swaymsg, windows_of
from conftest import wait_until  # noqa: E402  (on the path through wayland_program)
from program_log import assert_no_criticals  # noqa: E402
import seat_input  # noqa: E402

HERE = Path(__file__).resolve().parent
MAIN = "Vorlek"
PLACE = (200, 150, 400, 300)  # x, y, width, height of the window to pick

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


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
        wait_until(lambda: windows_of(proc.pid), timeout=10, what="the test window on sway")
        x, y, w, h = PLACE
        def placed():
            if any(n["rect"] == {"x": x, "y": y, "width": w, "height": h} for n in windows_of(proc.pid)):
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
    app = WaylandVorlek().start(capture_mode="window", quick_copy=True)
    yield app
    app.stop()
    assert_no_criticals(app.log_text())


def test_window_mode_takes_the_clicked_sway_window(floating_window, pointer, vorlek_window_mode, tmp_path):
    from page_reader import Atspi, PageReader
    x, y, w, h = PLACE
    pointer(f"move {int(os.environ['TESTBED_SIZE'].split('x')[0]) - 1} 1")  # the cursor out of the pictures' way
    expected = tmp_path / "expected.png"
    subprocess.run(["grim", "-g", f"{x},{y} {w}x{h}", str(expected)], check=True, timeout=10)
    subprocess.run(["wl-copy", "--clear"], timeout=10)

    wait_until(lambda: windows_of(vorlek_window_mode.pid), timeout=30, what="main window on sway")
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
    assert len(list(vorlek_window_mode.history.glob("vorlek-*.png"))) == 1
