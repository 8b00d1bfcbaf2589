"""The main window's page in the real program, read and clicked through its accessibility tree:
the capture-mode choice is kept across a restart, and the capture button hides the window and
captures, a cancelled capture bringing it back with its status text."""
import json

import pytest

from conftest import wait_until
from page_reader import PageReader, click, named

MAIN = "Vorlek"



def settings(vorlek):
    return json.loads((vorlek.config_dir / "settings.json").read_text())


@pytest.fixture
def page(vorlek):
    def started():
        vorlek.start()
        reader = PageReader(vorlek.proc.pid)
        reader.wait_for(MAIN, lambda n: n.role == "status bar" and n.text == "Tayyor", what="main page")
        return reader
    return started


def test_the_chosen_capture_mode_is_kept_across_a_restart(vorlek, page):
    vorlek.write_settings(capture_mode="fullscreen")
    reader = page()
    assert reader.wait_for(MAIN, named("radio button", "To'liq ekran"), what="full-screen choice").checked

    click(vorlek.desktop, reader.wait_for(MAIN, named("radio button", "Ilova oynasi"), what="window choice"))
    wait_until(lambda: settings(vorlek).get("capture_mode") == "window", what="mode saved")
    assert reader.wait_for(MAIN, lambda n: n.name == "Ilova oynasi" and n.checked, what="window choice checked")
    assert settings(vorlek)["save_dir"] == str(vorlek.history_dir), "the other settings are kept"

    vorlek.stop()
    reader = page()
    choices = {n.name: n.checked for n in reader.find(MAIN, lambda n: n.role == "radio button")}
    assert choices == {"To'liq ekran": False, "Custom region": False, "Ilova oynasi": True}


def test_the_capture_button_hides_the_window_and_a_cancel_brings_it_back(vorlek, scene, page):
    vorlek.write_settings(capture_mode="region")
    reader = page()
    main = vorlek.main_window()
    button = reader.wait_for(MAIN, lambda n: n.role == "push button" and n.name.startswith("Vorlek ol"),
                             what="capture button")
    # The key caps read as they are shown here: Super, not the Mac's command key.
    assert button.name == "Vorlek ol Super+Shift+2"
    click(vorlek.desktop, button)

    overlay = wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay window")[0]
    assert not vorlek.is_viewable(main), "the main window is hidden while capturing"
    assert vorlek.geometry(overlay) == (0, 0, 1920, 1080)

    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    wait_until(lambda: vorlek.is_viewable(main), what="main window back")
    reader.wait_for(MAIN, lambda n: n.role == "status bar" and n.text == "Bekor qilindi", what="cancelled status")
