"""The editor window: a fullscreen capture from the tray opens it on the monitor's picture; a drawn
rectangle reaches the clipboard at the picture's own size, and Save adds a history file."""
import pytest

from conftest import png_size, same_pixels, wait_until
from page_reader import PageReader, showing_text
from status_notifier import TrayItem, TrayWatcher

TITLE = "Vorlek — Muharrir"


@pytest.fixture
def tray_item(vorlek):
    watcher = TrayWatcher()
    try:
        vorlek.write_settings(capture_mode="fullscreen")
        vorlek.start()
        yield TrayItem(*watcher.wait_item())
    finally:
        watcher.stop()


def editor_window(vorlek):
    for w in vorlek.windows(name=f"^{TITLE}$", only_visible=True):
        if vorlek.geometry(w)[2] >= 200:
            return w
    return None


def rgb(txt):
    """(r, g, b) of ImageMagick's txt: output for one pixel, e.g. "0,0: (246,245,244) ..."."""
    return tuple(int(v) for v in txt.strip().splitlines()[-1].split("(")[1].split(")")[0].split(",")[:3])


def pixel(desktop, picture, x, y):
    return rgb(desktop.run("convert", str(picture), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout)


def screen_pixel(desktop, x, y):
    return rgb(desktop.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout)


def close(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def difference_box(desktop, a, b):
    """(x, y, w, h) bounding all pixels where the two pictures differ at all."""
    out = desktop.run("convert", str(a), str(b), "-compose", "difference", "-composite", "-separate",
                      "-evaluate-sequence", "max", "-threshold", "0", "-format", "%@", "info:").stdout.strip()
    size, x, y = out.split("+")
    w, h = size.split("x")
    return int(x), int(y), int(w), int(h)


def crop(desktop, picture, box, out):
    x, y, w, h = box
    desktop.run("convert", str(picture), "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(out), check=True)
    return out


def test_fullscreen_capture_opens_the_editor_and_its_drawing_is_copied_and_saved(vorlek, scene, home, tray_item):
    desktop = vorlek.desktop
    tray_item.click("Vorlek ol")
    editor = wait_until(lambda: editor_window(vorlek), timeout=20, what="editor window")
    original = vorlek.cache_dir / "vorlek-cap-0.png"
    assert same_pixels(desktop, original, scene), "the editor got the primary monitor's picture"

    # The picture is centred on the page's dark background (an unpainted window would still show
    # the desktop's picture there).
    x, y, w, h = vorlek.geometry(editor)
    middle = pixel(desktop, scene, 960, 540)
    wait_until(lambda: max(screen_pixel(desktop, x + 4, y + h // 2)) < 48 and
               close(screen_pixel(desktop, x + w // 2, y + h // 2), middle), timeout=20, what="picture drawn in the editor")

    desktop.run("xdotool", "windowactivate", "--sync", str(editor), check=True)
    desktop.key("o")  # ellipse first, so only the rectangle key can make the outline below
    desktop.key("r")
    left, top = x + w // 2 - 150, y + h // 2 - 100
    desktop.drag(left, top, left + 300, top + 200)
    desktop.key("ctrl+c")
    # Toasts stay 2.6 s: read them as soon as they come.
    reader = PageReader(vorlek.proc.pid)
    reader.wait_for(TITLE, showing_text("Nusxalandi ✓ + tarixga saqlandi"), what="copy toast")

    clip = home / "clip.png"
    clip.write_bytes(wait_until(lambda: desktop.clipboard_png(), timeout=15, what="clipboard PNG"))
    assert png_size(clip.read_bytes()) == (1920, 1080), "exported at the picture's own size"

    # Everything that differs lies on the 300 x 200 outline, exported at 2 picture pixels per screen
    # pixel: its outer box is that plus the 4 px stroke, and inside it the picture is untouched.
    bx, by, bw, bh = difference_box(desktop, clip, original)
    assert abs(bw - 608) <= 4 and abs(bh - 408) <= 4, (bx, by, bw, bh)
    inside = (bx + 16, by + 16, bw - 32, bh - 32)
    assert same_pixels(desktop, crop(desktop, clip, inside, home / "in-a.png"),
                       crop(desktop, original, inside, home / "in-b.png")), "a rectangle's outline: its inside is the picture"

    def history():
        return list(vorlek.history_dir.glob("vorlek-*.png"))

    copied = wait_until(lambda: history(), what="history file of the copy")  # Copy saves as well
    assert len(copied) == 1
    desktop.key("ctrl+s")
    toast = reader.wait_for(TITLE, showing_text("Saqlandi ✓ "), what="save toast")
    saved = [p for p in history() if p not in copied]
    assert len(saved) == 1
    assert toast.text == f"Saqlandi ✓ {saved[0]}", "the toast names the file where it was saved"
