"""Captures in the real program: the new-region hotkey, overlays, quick copy to the clipboard
and the history, cancel, and the last-region quick path."""
import time

from conftest import png_size, same_pixels, wait_until


def start_with(vorlek, **settings):
    vorlek.write_settings(**settings)
    vorlek.start()
    wait_until(lambda: "hotkey (yangi region) ro'yxatga olindi" in vorlek.log_text(), what="hotkeys registered")


def wait_overlay(vorlek):
    return wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay window")[0]


def test_hotkey_opens_an_overlay_covering_the_monitor_with_the_exact_picture(vorlek, scene):
    start_with(vorlek, capture_mode="region")
    main = vorlek.main_window()
    vorlek.desktop.key("super+shift+2")
    overlay = wait_overlay(vorlek)
    assert vorlek.geometry(overlay) == (0, 0, 1920, 1080)
    assert not vorlek.is_viewable(main), "own windows are hidden for the capture"
    scratch = vorlek.cache_dir / "vorlek-cap-0.png"
    assert same_pixels(vorlek.desktop, scratch, scene), "the scratch picture equals the screen"

    vorlek.desktop.key("Escape")  # cancel_capture
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    wait_until(lambda: vorlek.is_viewable(main), what="main window restored")


def test_quick_copy_puts_the_exact_crop_on_the_clipboard_and_in_the_history(vorlek, scene, home):
    start_with(vorlek, capture_mode="region", quick_copy=True)
    vorlek.desktop.key("super+shift+2")
    wait_overlay(vorlek)
    time.sleep(0.8)  # let the page take over the selection
    vorlek.desktop.drag(350, 250, 650, 450)
    wait_until(lambda: not vorlek.overlays(), timeout=15, what="overlays dismissed after the quick copy")

    clip = home / "clip.png"
    clip.write_bytes(wait_until(lambda: vorlek.desktop.clipboard_png(), what="clipboard PNG"))
    assert png_size(clip.read_bytes()) == (300, 200)
    expected = home / "expected.png"
    vorlek.desktop.run("convert", str(scene), "-crop", "300x200+350+250", "+repage", str(expected), check=True)
    assert same_pixels(vorlek.desktop, clip, expected), "the clipboard holds the exact crop"

    saved = wait_until(lambda: list(vorlek.history_dir.glob("vorlek-*.png")), what="history file")
    assert len(saved) == 1 and saved[0].read_bytes() == clip.read_bytes()

    # The region was remembered: the last-region hotkey re-takes it without any window.
    for f in saved:
        f.unlink()
    vorlek.desktop.key("super+shift+1")
    saved = wait_until(lambda: list(vorlek.history_dir.glob("vorlek-*.png")), what="last-region history file")
    cached = vorlek.cache_dir / "vorlek-last-region.png"
    assert saved[0].read_bytes() == cached.read_bytes()
    assert same_pixels(vorlek.desktop, cached, expected)
    assert not vorlek.overlays()


def test_last_region_without_a_record_falls_back_to_a_selection(vorlek, scene):
    start_with(vorlek, capture_mode="fullscreen")
    vorlek.desktop.key("super+shift+1")
    wait_overlay(vorlek)  # a forced selection, even in fullscreen mode
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
