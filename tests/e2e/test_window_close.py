"""Windows other than the main one closed through the window manager (title-bar button, Alt+F4):
the program forgets them, so the next capture or pin makes them anew."""
from conftest import wait_until
from test_pin import open_editor_and_pin, pin_windows


def test_editor_and_pin_closed_by_the_window_manager_come_back(vorlek, scene, tray_item):
    pin = open_editor_and_pin(vorlek, scene, tray_item)
    vorlek.close_window(pin)
    wait_until(lambda: not pin_windows(vorlek, only_visible=False), timeout=10, what="pin window gone")

    editor = wait_until(vorlek.editor_window, timeout=10, what="editor still open")
    vorlek.close_window(editor)
    wait_until(lambda: vorlek.editor_window() is None, timeout=10, what="editor closed")

    # The next full-screen capture opens the editor again, and its Pin button a new pin.
    second_pin = open_editor_and_pin(vorlek, scene, tray_item)
    assert second_pin != pin
