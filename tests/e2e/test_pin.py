"""Pin windows in the real program: the editor's Pin button opens a borderless, always-on-top
window showing the picture, moved by dragging it and closed by its own page; a capture taken while a pin is open keeps
the pin on screen, so the pin is part of the picture."""
from conftest import EDITOR_TITLE as EDITOR
from conftest import crop, near, same_pixels, wait_until
from page_reader import PageReader, click, named, showing_text

PIN = "Vorlek — Pin"


def pin_windows(vorlek, only_visible=True):
    return [w for w in vorlek.windows(name=f"^{PIN}$", only_visible=only_visible) if vorlek.geometry(w)[2] >= 60]


def xprop(desktop, window, *names):
    return desktop.run("xprop", "-id", str(window), *names).stdout


def open_editor_and_pin(vorlek, scene, tray_item):
    """Fullscreen capture into the editor, then its Pin button; answers the pin's X window."""
    desktop = vorlek.desktop
    tray_item.click("Vorlek ol")
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor window")
    x, y, w, h = vorlek.geometry(editor)
    middle = desktop.picture_pixel(scene, 960, 540)
    wait_until(lambda: near(desktop.screen_pixel(x + w // 2, y + h // 2), middle), timeout=20,
               what="picture drawn in the editor")
    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(EDITOR, named("push button", "Pin"), what="Pin button"))
    reader.wait_for(EDITOR, showing_text("Ekranga qadaldi"), what="pin toast")
    pins = wait_until(lambda: pin_windows(vorlek), timeout=20, what="pin window")
    assert len(pins) == 1
    return pins[0]


def test_pin_button_opens_a_borderless_window_on_top_that_its_page_closes(vorlek, scene, tray_item):
    desktop = vorlek.desktop
    pin = open_editor_and_pin(vorlek, scene, tray_item)

    # The editor shows the 1920 x 1080 picture at half size in its 1000 x 720 window: the pin has
    # that displayed size, no frame and stays above other windows.
    px, py, pw, ph = vorlek.geometry(pin)
    assert (pw, ph) == (960, 540)
    assert "_NET_WM_STATE_ABOVE" in xprop(desktop, pin, "_NET_WM_STATE")
    assert "0, 0, 0, 0" in xprop(desktop, pin, "_NET_FRAME_EXTENTS"), "no title bar or border"

    # The picture fills the pin, stretched to it: the middle of the green square (650, 500) of the
    # scene is at half that inside the pin.
    green = desktop.picture_pixel(scene, 650, 500)
    wait_until(lambda: near(desktop.screen_pixel(px + 325, py + 250), green), timeout=20,
               what="picture drawn in the pin")

    # Dragging the picture moves the window with the pointer.
    desktop.drag(px + 300, py + 200, px + 500, py + 100, steps=20)
    wait_until(lambda: vorlek.geometry(pin)[:2] == (px + 200, py - 100), timeout=5, what="pin moved by dragging")

    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(PIN, named("push button", "Yopish (Esc)"), what="pin close button"))
    wait_until(lambda: not pin_windows(vorlek, only_visible=False), timeout=10, what="pin window gone")
    assert vorlek.editor_window(), "closing the pin leaves the editor open"


def test_a_capture_keeps_an_open_pin_on_screen_and_in_the_picture(vorlek, scene, home, tray_item):
    desktop = vorlek.desktop
    pin = open_editor_and_pin(vorlek, scene, tray_item)
    px, py, pw, ph = vorlek.geometry(pin)
    green = desktop.picture_pixel(scene, 650, 500)
    wait_until(lambda: near(desktop.screen_pixel(px + 325, py + 250), green), timeout=20,
               what="picture drawn in the pin")
    # The pin's inside as it is on screen now (its frame and hover controls left out).
    before = home / "before.png"
    desktop.run("import", "-window", "root", "-depth", "8", str(before), check=True)
    inside = (px + 40, py + 40, pw - 80, ph - 80)

    capture = vorlek.cache_dir / "vorlek-cap-0.png"
    first = capture.stat().st_mtime_ns
    tray_item.click("Vorlek ol")
    wait_until(lambda: capture.stat().st_mtime_ns != first, timeout=20, what="second capture")
    wait_until(vorlek.editor_window, timeout=20, what="editor back after the capture")

    # The pin was hidden for the capture (it is in the picture below) and comes back with the editor.
    wait_until(lambda: pin_windows(vorlek) == [pin], timeout=10, what="the pin back on screen")
    assert same_pixels(desktop, crop(desktop, capture, inside, home / "cap-in.png"),
                       crop(desktop, before, inside, home / "before-in.png")), "the pin is in the picture"
    assert not same_pixels(desktop, crop(desktop, scene, inside, home / "scene-in.png"),
                           home / "before-in.png"), "the pin covers a part of the scene that looks different"

    # Escape on the pin closes it too.
    desktop.run("xdotool", "windowactivate", "--sync", str(pin), check=True)
    desktop.key("Escape")
    wait_until(lambda: not pin_windows(vorlek, only_visible=False), timeout=10, what="pin closed by Escape")
