"""Text recognition: the editor's OCR button copies the text of a captured picture, and
`vorlek --ocr FILE` prints the text of a picture file without a display."""
import os
import re
import subprocess

from conftest import BINARY, EDITOR_TITLE, wait_until
from page_reader import PageReader, click, named, showing_text

LINES = ["Fayl muvaffaqiyatli saqlandi", "Screenshot copied to the clipboard", "O'zbekiston bo'ylab 24 ta shahar"]


def text_picture(desktop, path, size="1920x1080", lines=LINES, background="#f4f5f7", colour="#1d2127"):
    args = ["convert", "-size", size, f"xc:{background}", "-font", "DejaVu-Sans", "-pointsize", "34", "-fill", colour]
    for i, line in enumerate(lines):
        args += ["-annotate", f"+560+{380 + i * 110}", line]
    desktop.run(*args, str(path), check=True)
    return path


def test_the_ocr_button_copies_the_text_of_a_captured_picture(vorlek, home, tray_item):
    desktop = vorlek.desktop
    desktop.set_background(text_picture(desktop, home / "text.png"))
    tray_item.click("Vorlek ol")
    wait_until(vorlek.editor_window, timeout=20, what="editor window")
    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(EDITOR_TITLE, named("push button", "OCR"), what="OCR button"))
    expected = "\n".join(LINES)
    toast = reader.wait_for(EDITOR_TITLE, showing_text("Matn nusxalandi ✓ "), timeout=30, what="OCR toast")
    assert toast.text == "Matn nusxalandi ✓ " + re.sub(r"\s+", " ", expected)[:60]
    clipboard = wait_until(lambda: desktop.run("xclip", "-selection", "clipboard", "-o").stdout, timeout=10,
                           what="clipboard text")
    assert clipboard == expected


def test_the_command_line_prints_the_text_of_a_picture_file_without_a_display(desktop, home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_CACHE_HOME=str(home / ".cache"))
    dark = text_picture(desktop, home / "dark.jpg", size="1200x600", lines=LINES[:2], background="#1e1f24",
                        colour="#e6e6e6")
    printed = subprocess.run([BINARY, "--ocr", str(dark)], env=env, capture_output=True, text=True, timeout=60)
    assert printed.returncode == 0, printed.stderr
    assert printed.stdout == "\n".join(LINES[:2]) + "\n"

    blank = home / "blank.png"
    desktop.run("convert", "-size", "400x300", "xc:#3366cc", str(blank), check=True)
    empty = subprocess.run([BINARY, "--ocr", str(blank)], env=env, capture_output=True, text=True, timeout=60)
    assert (empty.returncode, empty.stdout) == (0, "")

    not_a_picture = home / "notes.txt"
    not_a_picture.write_text("plain text, not a picture")
    failed = subprocess.run([BINARY, "--ocr", str(not_a_picture)], env=env, capture_output=True, text=True, timeout=60)
    assert failed.returncode == 1
    assert failed.stdout == ""
    assert failed.stderr.startswith("rasm o'qish: "), failed.stderr
    assert not (home / ".config").exists(), "the command line writes no settings"
