"""The settings page in the real program: recording a hotkey suspends the global hotkeys (the
keys reach the page) and resumes them afterwards; a recorded combination works at once and is
kept in the settings file."""
import json
import time

from conftest import wait_until
from page_reader import PageReader, named, showing_text

MAIN = "Vorlek"


def click(desktop, node):
    x, y = node.centre()
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1", check=True)


def open_settings(vorlek):
    reader = PageReader(vorlek.proc.pid)
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Capture"), what="capture section"))
    reader.wait_for(MAIN, named("entry", "Global hotkey — Yangi region"), what="hotkey rows")
    return reader


def record_new_region(vorlek, reader, keys):
    change = reader.wait_for(MAIN, named("push button", "O'zgartirish"), what="change button")
    click(vorlek.desktop, change)
    reader.wait_for(MAIN, named("push button", "Bosing…"), what="recording")
    vorlek.desktop.key(keys)


def test_recording_suspends_the_hotkeys_and_a_new_combination_works_at_once(vorlek, scene):
    vorlek.write_settings(capture_mode="region")
    vorlek.start()
    wait_until(lambda: "hotkey (oxirgi region) ro'yxatga olindi: Cmd+Shift+1" in vorlek.log_text(),
               what="hotkeys registered")
    reader = open_settings(vorlek)

    # While recording, the last-region combination reaches the page instead of capturing.
    record_new_region(vorlek, reader, "super+shift+1")
    reader.wait_for(MAIN, showing_text("Bu kombinatsiya 'Oxirgi region' hotkeyiga band"), what="refusal")
    time.sleep(1.0)
    assert not vorlek.overlays(), "a suspended hotkey must not capture"

    # Recording has ended, so the hotkeys are back.
    vorlek.desktop.key("super+shift+1")
    wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay after resuming")
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    main = vorlek.main_window()
    wait_until(lambda: vorlek.is_viewable(main), what="main window back")

    record_new_region(vorlek, reader, "ctrl+alt+k")
    reader.wait_for(MAIN, showing_text("Ro'yxatga olindi ✓ Ctrl+Alt+K"), what="registered")
    settings = json.loads((vorlek.config_dir / "settings.json").read_text())
    assert settings["hotkey"] == "Ctrl+Alt+K"
    assert settings["capture_mode"] == "region"
    vorlek.desktop.key("ctrl+alt+k")
    wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay from the new combination")
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
