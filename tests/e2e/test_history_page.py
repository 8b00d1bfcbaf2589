"""The history page in the real program: the main page's "Tarix" leads to it, it lists the PNG files
of the history folder newest first, and deleting a card removes its file."""
import os
import struct
import zlib

from conftest import wait_until
from page_reader import PageReader, click, named

MAIN = "Vorlek"



def tiny_png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def test_the_history_page_lists_the_folder_and_deletes_a_file(vorlek):
    vorlek.write_settings()
    vorlek.history_dir.mkdir(parents=True, exist_ok=True)
    older = vorlek.history_dir / "vorlek-1700000000000.png"
    newer = vorlek.history_dir / "vorlek-1700000100000.png"
    older.write_bytes(tiny_png(40, 30, (200, 40, 40)))
    newer.write_bytes(tiny_png(24, 16, (40, 200, 40)))
    os.utime(older, (1_700_000_000, 1_700_000_000))
    os.utime(newer, (1_700_000_100, 1_700_000_100))

    vorlek.start()
    reader = PageReader(vorlek.proc.pid)
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Tarix"), what="history link"))

    files = {older.name, newer.name}
    thumbs = wait_until(
        lambda: (found := reader.find(MAIN, lambda n: n.role == "push button" and n.name in files)) and
        len(found) == 2 and found,
        timeout=15, what="both cards")
    assert [t.name for t in thumbs] == [newer.name, older.name], "newest first"
    texts = reader.texts(MAIN)
    assert any("24×16 · 0 KB" in t for t in texts), texts

    # Each card carries its own delete button, in card order.
    deletes = reader.find(MAIN, named("push button", "O'chirish"))
    assert len(deletes) == 2
    click(vorlek.desktop, deletes[1])
    wait_until(lambda: not older.exists(), what="older file deleted")
    wait_until(lambda: [n.name for n in reader.find(MAIN, lambda n: n.role == "push button" and n.name in files)]
               == [newer.name], what="one card left")
    assert newer.exists()


def test_retention_at_start_prunes_only_old_saved_captures(vorlek):
    """A history folder shared with the user's own pictures: only this program's old captures go."""
    vorlek.write_settings(retention="7")
    vorlek.history_dir.mkdir(parents=True, exist_ok=True)
    old = 1_700_000_000
    saved_old = vorlek.history_dir / f"vorlek-{old * 1000}.png"
    saved_new = vorlek.history_dir / "vorlek-4102444800000.png"
    foreign = [vorlek.history_dir / name for name in ("holiday.png", "IMG_0001.PNG", "vorlek-copy.png")]
    for path in [saved_old, saved_new, *foreign]:
        path.write_bytes(tiny_png(4, 4, (10, 20, 30)))
        os.utime(path, (old, old))
    os.utime(saved_new, None)
    os.mkfifo(vorlek.history_dir / "x.png")  # neither read nor waited on

    vorlek.start()
    wait_until(lambda: not saved_old.exists(), timeout=15, what="the old capture pruned")
    assert saved_new.exists()
    assert all(path.exists() for path in foreign), [p.name for p in foreign if not p.exists()]


def test_reveal_selects_the_file_in_the_file_manager(vorlek):
    import subprocess
    import sys
    from pathlib import Path
    from urllib.parse import unquote
    manager = subprocess.Popen([sys.executable, str(Path(__file__).with_name("file_manager.py"))],
                               stdout=subprocess.PIPE, text=True)
    try:
        assert manager.stdout.readline().strip() == "ready"
        vorlek.write_settings()
        vorlek.history_dir.mkdir(parents=True, exist_ok=True)
        picture = vorlek.history_dir / "vorlek-1700000000000.png"
        picture.write_bytes(tiny_png(20, 20, (10, 120, 220)))
        vorlek.start()
        reader = PageReader(vorlek.proc.pid)
        click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Tarix"), what="history link"))
        click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Papkada ko'rsat"), what="reveal button"))
        line = manager.stdout.readline().strip()
        assert line.startswith("show file://"), line
        assert unquote(line[len("show file://"):]) == str(picture)
    finally:
        manager.terminate()
        manager.wait(timeout=5)
