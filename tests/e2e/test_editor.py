"""The editor window, opened by a full-screen capture from the tray or from a history card: a drawn
rectangle reaches the clipboard at the picture's own size, and Save adds a history file."""
import shutil

from conftest import EDITOR_TITLE as TITLE
from conftest import crop, near, png_size, same_pixels, wait_until
from page_reader import PageReader, click, named, showing_text


def difference_box(desktop, a, b):
    """(x, y, w, h) bounding all pixels where the two pictures differ at all."""
    out = desktop.run("convert", str(a), str(b), "-compose", "difference", "-composite", "-separate",
                      "-evaluate-sequence", "max", "-threshold", "0", "-format", "%@", "info:").stdout.strip()
    size, x, y = out.split("+")
    w, h = size.split("x")
    return int(x), int(y), int(w), int(h)


def draw_copy_and_save(vorlek, editor, original, home):
    """Draws a rectangle in the open editor window, copies (checked on the clipboard against the
    original picture) and saves (checked in the history folder and the toast)."""
    desktop = vorlek.desktop

    def history():
        return set(vorlek.history_dir.glob("*.png"))

    before = history()
    # The picture is centred on the page's dark background (an unpainted window would still show
    # the desktop's picture there).
    x, y, w, h = vorlek.geometry(editor)
    middle = desktop.picture_pixel(original, 960, 540)
    wait_until(lambda: max(desktop.screen_pixel(x + 4, y + h // 2)) < 48 and
               near(desktop.screen_pixel(x + w // 2, y + h // 2), middle), timeout=20, what="picture drawn in the editor")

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

    copied = wait_until(lambda: history() - before, what="history file of the copy")  # Copy saves as well
    assert len(copied) == 1
    desktop.key("ctrl+s")
    toast = reader.wait_for(TITLE, showing_text("Saqlandi ✓ "), what="save toast")
    saved = history() - before - copied
    assert len(saved) == 1
    assert toast.text == f"Saqlandi ✓ {saved.pop()}", "the toast names the file where it was saved"


def test_fullscreen_capture_opens_the_editor_and_its_drawing_is_copied_and_saved(vorlek, scene, home, tray_item):
    tray_item.click("Vorlek ol")
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor window")
    original = vorlek.cache_dir / "vorlek-cap-0.png"
    assert same_pixels(vorlek.desktop, original, scene), "the editor got the primary monitor's picture"
    draw_copy_and_save(vorlek, editor, original, home)


def test_a_history_picture_opens_in_the_editor_and_its_drawing_is_copied_and_saved(vorlek, scene, home):
    vorlek.write_settings(capture_mode="region")
    vorlek.history_dir.mkdir(parents=True)
    picture = vorlek.history_dir / "vorlek-1700000000000.png"
    shutil.copy(scene, picture)
    vorlek.start()
    reader = PageReader(vorlek.proc.pid)
    click(vorlek.desktop, reader.wait_for("Vorlek", named("push button", "Tarix"), what="history link"))
    click(vorlek.desktop, reader.wait_for("Vorlek", named("push button", picture.name), what="the picture's card"))
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor window")
    draw_copy_and_save(vorlek, editor, picture, home)
