"""The settings page in the real program: recording a hotkey suspends the global hotkeys (the
keys reach the page) and resumes them afterwards; a recorded combination works at once and is
kept in the settings file."""
import json
import time

from conftest import wait_until
from page_reader import PageReader, click, named, showing_text

MAIN = "Vorlek"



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



def test_a_saved_theme_reaches_every_window_and_the_accent_survives_a_restart(vorlek, scene, tray_item):
    desktop = vorlek.desktop
    tray_item.click("Vorlek ol")  # a full-screen capture opens the editor window
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor window")
    ex, ey, ew, eh = vorlek.geometry(editor)
    edge = (ex + 4, ey + eh // 2)  # the editor's own background beside the picture
    wait_until(lambda: max(desktop.screen_pixel(*edge)) < 48, timeout=20, what="dark editor")

    tray_item.activate()  # the capture hid the main window; the tray brings it back
    main = vorlek.wait_main_window()
    desktop.run("xdotool", "windowactivate", "--sync", str(main), check=True)
    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    click(desktop, reader.wait_for(MAIN, named("radio button", "Lime"), what="accent choice"))
    click(desktop, reader.wait_for(MAIN, named("radio button", "Yorug'"), what="light theme"))
    time.sleep(0.5)
    assert max(desktop.screen_pixel(*edge)) < 48, "the theme waits for Save"
    click(desktop, reader.wait_for(MAIN, named("push button", "Saqlash"), what="save button"))
    reader.wait_for(MAIN, showing_text("Saqlandi"), what="saved")
    wait_until(lambda: min(desktop.screen_pixel(*edge)) > 200, timeout=10, what="light editor")
    settings = json.loads((vorlek.config_dir / "settings.json").read_text())
    assert settings["theme"] == "light"

    # The accent is kept by the pages themselves, across a restart of the program.
    vorlek.stop()
    vorlek.start()
    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    choices = wait_until(lambda: {n.name: n.checked for n in reader.find(MAIN, lambda n: n.role == "radio button")
                                  if n.name in ("Molten", "Ember", "Lime")} or None, what="accent choices")
    assert choices == {"Molten": False, "Ember": False, "Lime": True}


def test_the_chosen_history_folder_comes_from_the_system_folder_chooser(vorlek, home):
    chosen = home / "Screens"
    chosen.mkdir()
    vorlek.write_settings()
    vorlek.start()
    desktop = vorlek.desktop
    reader = PageReader(vorlek.proc.pid)
    click(desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    reader.wait_for(MAIN, lambda n: n.name == "Saqlash papkasi" and n.text == str(vorlek.history_dir),
                    what="current folder")
    before = set(vorlek.windows(name=".*", only_visible=True))
    click(desktop, reader.wait_for(MAIN, named("push button", "Tanlash…"), what="choose button"))
    chooser = wait_until(lambda: set(vorlek.windows(name=".*", only_visible=True)) - before, what="folder chooser")
    time.sleep(0.5)
    desktop.key("ctrl+l")  # the chooser's location field
    desktop.run("xdotool", "type", "--delay", "20", str(chosen), check=True)
    time.sleep(0.3)
    desktop.key("Return")
    try:
        wait_until(lambda: not (set(vorlek.windows(name=".*", only_visible=True)) & chooser), timeout=2,
                   what="chooser closed")
    except AssertionError:
        desktop.key("Return")  # the field had completed the name: Return went into the folder
    reader.wait_for(MAIN, lambda n: n.name == "Saqlash papkasi" and n.text == str(chosen), what="chosen folder")

    click(desktop, reader.wait_for(MAIN, named("push button", "Saqlash"), what="save button"))
    reader.wait_for(MAIN, showing_text("Saqlandi"), what="saved")
    assert json.loads((vorlek.config_dir / "settings.json").read_text())["save_dir"] == str(chosen)


def test_without_an_update_server_the_check_says_so(vorlek):
    vorlek.write_settings()
    vorlek.start()
    reader = PageReader(vorlek.proc.pid)
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Yangilanish"), what="update section"))
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Yangilanishni tekshir"), what="check button"))
    reader.wait_for(MAIN, showing_text("Yangilanishni tekshirib bo'lmadi: yangilanish serveri sozlanmagan"),
                    timeout=15, what="no server")
