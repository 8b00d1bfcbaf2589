"""The tray as a StatusNotifier host sees it: registration, Activate, the menu and its three items."""
import pytest

from conftest import APP_ID, wait_until
from status_notifier import MENU_TEXTS, TrayItem, TrayWatcher, bus_owner

@pytest.fixture
def tray(vorlek):
    """The watcher first, then the program; yields the registered item."""
    watcher = TrayWatcher()
    try:
        vorlek.write_settings(capture_mode="region")
        vorlek.start()
        yield TrayItem(*watcher.wait_item())
    finally:
        watcher.stop()


def test_activate_shows_the_hidden_main_window_and_the_menu_lists_its_items(vorlek, tray):
    assert tray.name == bus_owner(tray.bus, APP_ID), "the item is the running program's"
    main = vorlek.main_window()
    vorlek.close_and_wait_hidden(main)

    tray.activate()
    wait_until(lambda: vorlek.is_viewable(main), what="main window shown by Activate")
    assert [label for _id, label in tray.menu_items()] == MENU_TEXTS


def test_capture_item_opens_the_overlays(vorlek, scene, tray):
    tray.click("Vorlek ol")
    overlay = wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay window")[0]
    assert vorlek.geometry(overlay) == (0, 0, 1920, 1080)
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")


def test_quit_item_ends_the_program_with_status_0(vorlek, tray):
    tray.click("Chiqish")  # answered before the program goes
    assert vorlek.proc.wait(timeout=15) == 0
