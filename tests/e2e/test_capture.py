"""Captures in the real program: the new-region hotkey, overlays, quick copy to the clipboard
and the history, cancel, and the last-region quick path."""
import os
import signal
import time

import pytest

from conftest import png_size, same_pixels, wait_until, web_processes


def start_with(vorlek, extra_env=None, **settings):
    vorlek.write_settings(**settings)
    vorlek.start(**(extra_env or {}))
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


@pytest.mark.parametrize("scale", ["1", "2"])
def test_quick_copy_puts_the_exact_crop_on_the_clipboard_and_in_the_history(vorlek, scene, home, scale):
    # At display scale 2 the page works in logical units and crops at picture resolution.
    start_with(vorlek, {"GDK_SCALE": scale}, capture_mode="region", quick_copy=True)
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


def test_a_drag_made_before_the_overlay_page_runs_is_copied(vorlek, scene, home):
    """The frozen picture is on screen before the overlay's page has loaded (its web process may
    still be starting). A drag made then is held by the window and copied once the page runs."""
    start_with(vorlek, capture_mode="region", quick_copy=True)
    before = set(web_processes(vorlek.proc.pid))
    vorlek.desktop.key("super+shift+2")
    wait_overlay(vorlek)
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    # The overlay's page runs in a process of its own: hold it still, as a slow start would.
    time.sleep(2.5)  # a parked overlay gets a fresh process shortly after its capture
    overlay_process = wait_until(lambda: sorted(set(web_processes(vorlek.proc.pid)) - before), timeout=10,
                                 what="the overlay's web process")[-1]
    os.kill(overlay_process, signal.SIGSTOP)
    try:
        vorlek.desktop.key("super+shift+2")
        wait_overlay(vorlek)
        vorlek.desktop.drag(350, 250, 650, 450)
        time.sleep(0.5)
    finally:
        os.kill(overlay_process, signal.SIGCONT)
    clip = home / "clip.png"
    clip.write_bytes(wait_until(lambda: vorlek.desktop.clipboard_png(), timeout=15, what="clipboard PNG"))
    assert png_size(clip.read_bytes()) == (300, 200)
    expected = home / "expected.png"
    vorlek.desktop.run("convert", str(scene), "-crop", "300x200+350+250", "+repage", str(expected), check=True)
    assert same_pixels(vorlek.desktop, clip, expected)
    wait_until(lambda: not vorlek.overlays(), timeout=15, what="overlays dismissed after the copy")


def test_last_region_without_a_record_falls_back_to_a_selection(vorlek, scene):
    start_with(vorlek, capture_mode="fullscreen")
    vorlek.desktop.key("super+shift+1")
    wait_overlay(vorlek)  # a forced selection, even in fullscreen mode
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")


def test_a_large_crop_travels_whole(vorlek, desktop, home):
    """A crop whose PNG is megabytes (noise) reaches the clipboard intact (the large-call path)."""
    picture = home / "noise.png"
    desktop.run("convert", "-size", "1920x1080", "xc:gray", "+noise", "Random", str(picture), check=True)
    desktop.set_background(picture)
    shown = home / "screen.png"
    desktop.run("import", "-window", "root", "-depth", "8", str(shown), check=True)
    start_with(vorlek, capture_mode="region", quick_copy=True)
    vorlek.desktop.key("super+shift+2")
    wait_overlay(vorlek)
    time.sleep(1.0)
    vorlek.desktop.drag(100, 100, 1300, 900)
    wait_until(lambda: not vorlek.overlays(), timeout=20, what="overlays dismissed")
    clip = home / "clip.png"
    clip.write_bytes(wait_until(lambda: vorlek.desktop.clipboard_png(), what="clipboard PNG"))
    assert len(clip.read_bytes()) > 1_000_000
    expected = home / "expected.png"
    desktop.run("convert", str(shown), "-crop", "1200x800+100+100", "+repage", str(expected), check=True)
    assert same_pixels(desktop, clip, expected)


def test_one_overlay_per_monitor_at_its_place(vorlek, desktop, scene):
    # The output joins the left monitor, so exactly two monitors remain.
    desktop.run("xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "screen", check=True)
    desktop.run("xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none", check=True)
    start_with(vorlek, capture_mode="region")
    vorlek.desktop.key("super+shift+2")
    wait_until(lambda: len(vorlek.overlays()) == 2, timeout=15, what="two overlays")
    assert sorted(vorlek.geometry(w) for w in vorlek.overlays()) == [(0, 0, 960, 1080), (960, 0, 960, 1080)]
    assert (vorlek.cache_dir / "vorlek-cap-1.png").exists()
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlays closed")


def test_cancel_event_reaches_the_hidden_main_page(vorlek, scene):
    """The main window is closed (hidden) before the capture, so the core has nothing to restore:
    only the main page, on "vorlek://cancelled", brings its window back."""
    start_with(vorlek, capture_mode="region")
    main = vorlek.main_window()
    time.sleep(1.0)  # the page has subscribed
    vorlek.close_and_wait_hidden(main)
    vorlek.desktop.key("super+shift+2")
    wait_overlay(vorlek)
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    wait_until(lambda: vorlek.is_viewable(main), what="main window shown by its page")


def test_last_region_overlay_commits_and_copies_by_itself(vorlek, scene, home):
    """Quick copy off: the last-region hotkey opens one overlay whose page commits the remembered
    region at once, copies it and opens the editor over it."""
    vorlek.config_dir.mkdir(parents=True, exist_ok=True)
    (vorlek.config_dir / "last_region.json").write_text(
        '{"label":"overlay-0","x":500,"y":350,"width":240,"height":160,"phys_width":1920,"phys_height":1080}')
    start_with(vorlek, capture_mode="region", quick_copy=False)
    vorlek.desktop.key("super+shift+1")
    wait_until(lambda: len(vorlek.overlays()) == 1, timeout=15, what="one overlay")
    clip = home / "clip.png"
    clip.write_bytes(wait_until(lambda: vorlek.desktop.clipboard_png(), timeout=15, what="auto copy"))
    expected = home / "expected.png"
    vorlek.desktop.run("convert", str(scene), "-crop", "240x160+500+350", "+repage", str(expected), check=True)
    assert same_pixels(vorlek.desktop, clip, expected)
    vorlek.desktop.key("Escape")  # the editor closes the capture
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")


def test_overlay_covers_the_monitor_and_takes_keys_without_a_window_manager(home):
    from conftest import Desktop, Vorlek
    bare = Desktop(window_manager=False)
    app = Vorlek(bare, home)
    try:
        picture = home / "plain.png"
        bare.run("convert", "-size", "1920x1080", "gradient:#202020-#e0e0e0", str(picture), check=True)
        bare.set_background(picture)
        app.write_settings(capture_mode="region")
        app.start()
        wait_until(lambda: "hotkey (yangi region) ro'yxatga olindi" in app.log_text(), what="hotkeys")
        bare.key("super+shift+2")
        overlay = wait_until(lambda: app.overlays(), timeout=15, what="overlay")[0]
        assert app.geometry(overlay) == (0, 0, 1920, 1080)
        time.sleep(0.5)
        bare.key("Escape")
        wait_until(lambda: not app.overlays(), what="overlay closed by Escape")
    finally:
        app.stop()
        bare.stop()
