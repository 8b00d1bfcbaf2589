"""Captures in a Wayland session (headless sway of tests/wayland/testbed.sh): `vorlek --capture
region` opens the overlay, a drag with quick copy puts the exact crop on the clipboard and in the
history, two outputs get two overlays with their own parts of the screen, the full-screen mode
opens the editor, and a session without the screenshot portal shows why the capture failed."""
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from wayland_program import WaylandVorlek, clipboard_png, run, swaymsg
from conftest import png_size, wait_until  # noqa: E402  (on the path through wayland_program)
from program_log import assert_no_criticals  # noqa: E402
from seat_input import drag, layout_size  # noqa: E402

EDITOR_TITLE = "Vorlek — Muharrir"
PIN_TITLE = "Vorlek — Pin"
OVERLAY_HINT = "torting"  # "Tanlash uchun torting", or "... yangi torting" when a last region is offered

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


def same_pixels(a, b):
    result = run("compare", "-metric", "AE", str(a), str(b), "null:", text=True)
    return result.stderr.strip().split()[:1] == ["0"]


def crop(picture, geometry, out):
    run("convert", str(picture), "-crop", geometry, "+repage", str(out), check=True)
    return out


@pytest.fixture
def vorlek():
    app = WaylandVorlek()
    yield app
    app.stop()
    assert_no_criticals(app.log_text())


def page_texts(pid, predicate):
    """Texts of the program's windows (all frames, overlays included) that satisfy predicate."""
    from page_reader import PageReader  # noqa: PLC0415 (needs the session's accessibility bus)
    app = PageReader(pid).application()
    found = []
    if app is None:
        return found
    for frame in app.children():
        try:
            found += [(frame.name, node) for node in frame.walk() if predicate(node)]
        except Exception:  # noqa: BLE001 (a page that changes while it is read)
            continue
    return found


def wait_overlays(vorlek, count, timeout=20):
    return wait_until(lambda: len(page_texts(vorlek.proc.pid, lambda n: OVERLAY_HINT in n.text)) >= count
                      and page_texts(vorlek.proc.pid, lambda n: OVERLAY_HINT in n.text),
                      timeout=timeout, what=f"{count} overlay page(s)")


def wait_history(vorlek, count=1):
    return wait_until(lambda: len(list(vorlek.history.glob("vorlek-*.png"))) >= count
                      and sorted(vorlek.history.glob("vorlek-*.png")), timeout=15, what="history file")


def test_capture_command_opens_the_overlay_and_quick_copy_puts_the_exact_crop_on_the_clipboard(vorlek, tmp_path):
    vorlek.start(quick_copy=True)
    assert vorlek.command("--capture", "region").returncode == 0
    wait_overlays(vorlek, 1)
    assert not vorlek.windows("Vorlek"), "the main window is hidden for the capture"
    time.sleep(0.8)  # let the page take over the selection
    drag(350, 250, 650, 450)

    clip = tmp_path / "clip.png"
    clip.write_bytes(wait_until(clipboard_png, timeout=15, what="PNG on the Wayland clipboard"))
    assert png_size(clip.read_bytes()) == (300, 200)
    expected = crop(os.environ["TESTBED_PICTURE"], "300x200+350+250", tmp_path / "expected.png")
    assert same_pixels(clip, expected), "the clipboard holds the exact crop"
    saved = wait_history(vorlek)
    assert len(saved) == 1 and same_pixels(saved[0], expected)
    wait_until(lambda: not page_texts(vorlek.proc.pid, lambda n: OVERLAY_HINT in n.text), what="overlay dismissed")

    # A second capture, cancelled: Escape brings the main window back.
    assert vorlek.command("--capture", "region").returncode == 0
    wait_overlays(vorlek, 1)
    run("wtype", "-k", "Escape", check=True)
    wait_until(lambda: vorlek.windows("Vorlek"), timeout=15, what="main window back after Escape")


def test_full_screen_mode_opens_the_editor_window_on_the_picture(vorlek):
    vorlek.start(capture_mode="fullscreen")
    assert vorlek.command("--capture", "fullscreen").returncode == 0
    editor = wait_until(lambda: vorlek.windows(EDITOR_TITLE), timeout=30, what="editor window on sway")[0]
    assert editor["visible"], "the editor is shown"
    assert same_pixels(vorlek.cache / "vorlek-cap-0.png", os.environ["TESTBED_PICTURE"])
    assert not page_texts(vorlek.proc.pid, lambda n: OVERLAY_HINT in n.text), "no overlay in full-screen mode"
    # The page loaded the picture: its actions are offered.
    wait_until(lambda: page_texts(vorlek.proc.pid, lambda n: n.role == "push button" and n.name == "Pin"),
               timeout=20, what="editor toolbar")


def press(vorlek, title, predicate, what):
    """The control's own action (no pointer needed), on the first window titled `title`."""
    from page_reader import Atspi, PageReader  # noqa: PLC0415
    node = PageReader(vorlek.proc.pid).wait_for(title, predicate, what=what, timeout=20)
    Atspi.Action.do_action(node.accessible, 0)


def test_a_pin_stays_above_the_windows_on_the_top_layer_and_follows_a_drag(vorlek, tmp_path):
    vorlek.start(capture_mode="fullscreen")
    assert vorlek.command("--capture", "fullscreen").returncode == 0
    wait_until(lambda: vorlek.windows(EDITOR_TITLE), timeout=30, what="editor window on sway")
    press(vorlek, EDITOR_TITLE, lambda n: n.role == "push button" and n.name == "Pin", "Pin button")
    wait_until(lambda: page_texts(vorlek.proc.pid, lambda n: n.role == "push button" and n.name == "Yopish (Esc)"),
               timeout=20, what="pin page")
    # A surface of the layer shell's top layer: above every window, and none of sway's windows.
    assert not vorlek.windows(PIN_TITLE), "the pin is no ordinary window"
    assert vorlek.windows(EDITOR_TITLE), "the editor stays open under it"

    # Dragged by its picture, the pin follows the pointer (towards the corner: the pin of a whole
    # screen nearly fills it). What changed on screen spans from its new top-left corner to its old
    # right edge; it opened centred, with the screen's proportions.
    width, height = layout_size()
    dx, dy = -80, -40
    before, after = tmp_path / "before.png", tmp_path / "after.png"
    time.sleep(1.0)
    run("grim", str(before), check=True)
    drag(width // 2, height // 2, width // 2 + dx, height // 2 + dy, steps=24)
    time.sleep(1.5)  # the still cursor hides
    run("grim", str(after), check=True)
    changed = subprocess.run(["convert", str(before), str(after), "-compose", "difference", "-composite",
                              "-threshold", "1%", "-format", "%@", "info:"],
                             capture_output=True, text=True, check=True, timeout=30).stdout
    w, h, x, y = (int(v) for v in changed.replace("+", "x").split("x"))
    old_left = width - (x + w)
    old_top = (height - (width - 2 * old_left) * height / width) / 2
    assert abs(x - (old_left + dx)) <= 3 and abs(y - (old_top + dy)) <= 3, \
        f"the pin did not follow the drag: changed {changed} on a {width}x{height} screen"
    try:
        press(vorlek, PIN_TITLE, lambda n: n.role == "push button" and n.name == "Yopish (Esc)", "pin close button")
    except Exception as e:  # noqa: BLE001  (the page can close before it answers the action)
        if "disconnected" not in str(e):
            raise
    wait_until(lambda: not page_texts(vorlek.proc.pid, lambda n: n.role == "push button"
                                      and n.name == "Yopish (Esc)"), timeout=15, what="pin closed")


@pytest.fixture
def second_output():
    """A second headless output to the right of the first, showing its own picture; disabled after."""
    before = {o["name"] for o in json.loads(swaymsg("-r", "-t", "get_outputs"))}
    swaymsg("create_output")
    name = wait_until(lambda: ({o["name"] for o in json.loads(swaymsg("-r", "-t", "get_outputs"))} - before),
                      what="new output").pop()
    width = int(os.environ["TESTBED_SIZE"].split("x")[0])
    try:
        swaymsg("output", name, "resolution", "1280x720", "position", str(width), "0",
                "bg", os.environ["TESTBED_PICTURE"], "center")
        time.sleep(1.0)  # the background client paints the new output
        yield name, width
    finally:
        swaymsg("output", name, "disable")


def test_two_outputs_get_two_overlays_each_with_its_own_part_of_the_screen(second_output, tmp_path):
    name, left = second_output
    screens = tmp_path / "screens"
    screens.mkdir()
    first, second = screens / "first.png", screens / "second.png"
    run("grim", "-o", "HEADLESS-1", str(first), check=True)
    run("grim", "-o", name, str(second), check=True)
    assert not same_pixels(crop(first, "1280x720+0+0", tmp_path / "a.png"), second), "the outputs differ"

    app = WaylandVorlek()
    try:
        app.start(quick_copy=True)
        assert app.command("--capture", "region").returncode == 0
        wait_overlays(app, 2)
        assert same_pixels(app.cache / "vorlek-cap-0.png", first)
        assert same_pixels(app.cache / "vorlek-cap-1.png", second)
        time.sleep(0.8)
        # A drag on the second output is taken by that output's overlay, from its own picture.
        drag(left + 100, 150, left + 340, 310)
        clip = tmp_path / "clip.png"
        clip.write_bytes(wait_until(clipboard_png, timeout=15, what="PNG on the Wayland clipboard"))
        assert same_pixels(clip, crop(second, "240x160+100+150", tmp_path / "expected.png"))
    finally:
        app.stop()
    assert_no_criticals(app.log_text())


PRIVATE_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{dir}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
A11Y_SERVICE = Path("/usr/share/dbus-1/services/org.a11y.Bus.service")

# Waits for the status line of the program's main window to start with the given text, on the
# accessibility bus of the environment it runs in, and prints it.
STATUS_READER = """
import json, sys
sys.path.insert(0, sys.argv[1])
from page_reader import PageReader
reader = PageReader(int(sys.argv[2]))
node = reader.wait_for("Vorlek", lambda n: n.role == "status bar" and n.text.startswith(sys.argv[3]), timeout=30,
                       what="status")
print(json.dumps(node.text))
"""


def main_status(app, starting_with):
    reader = run(sys.executable, "-c", STATUS_READER, str(Path(__file__).resolve().parents[1] / "e2e"),
                 str(app.proc.pid), starting_with, env=app.env, text=True, timeout=60)
    assert reader.returncode == 0, f"no status '{starting_with}...' in the main window: {reader.stderr[-600:]}"
    return json.loads(reader.stdout)


@pytest.fixture
def bus_without_portal(tmp_path):
    """A session bus that starts only the accessibility bus (so no desktop portal)."""
    if not A11Y_SERVICE.exists():
        pytest.skip("no accessibility bus service to read the pages with")
    (tmp_path / "services").mkdir()
    (tmp_path / "services" / A11Y_SERVICE.name).write_text(A11Y_SERVICE.read_text())
    config = tmp_path / "bus.conf"
    config.write_text(PRIVATE_BUS_CONFIG.format(dir=tmp_path))
    # A runtime folder of its own, so the accessibility bus this bus starts (with the bus's own
    # environment) keeps clear of the test bed's; the compositor's socket is reached through it
    # by name, as in a desktop session.
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    display = os.environ["WAYLAND_DISPLAY"]
    (runtime / display).symlink_to(Path(os.environ["XDG_RUNTIME_DIR"]) / display)
    env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
    env.pop("AT_SPI_BUS_ADDRESS", None)
    bus = subprocess.Popen(["dbus-daemon", "--config-file", str(config), "--nofork", "--print-address=1",
                            "--print-pid=2"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    address = bus.stdout.readline().strip()
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    yield env
    # The accessibility bus it started goes with it (found by the address it was given).
    for environ in Path("/proc").glob("[0-9]*/environ"):
        try:
            if f"DBUS_STARTER_ADDRESS={address}".encode() in environ.read_bytes().split(b"\0"):
                os.kill(int(environ.parent.name), signal.SIGTERM)
        except (OSError, ValueError):
            continue
    bus.terminate()
    bus.wait(timeout=5)


def test_without_the_screenshot_portal_the_main_window_shows_why_the_capture_failed(bus_without_portal):
    app = WaylandVorlek(bus_without_portal)
    try:
        app.start()
        main_status(app, "Tayyor")  # the page listens
        assert app.command("--capture", "region").returncode == 0
        status = main_status(app, "Xato: ")
        assert "org.freedesktop.portal.Screenshot" in status and "yo'q" in status, status
        assert app.windows("Vorlek")[0]["visible"], "the main window is on screen"
        assert not list(app.cache.glob("vorlek-cap-*.png")), "no picture was taken"
    finally:
        app.stop()
    assert_no_criticals(app.log_text())
