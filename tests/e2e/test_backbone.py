"""Start-up, single instance, close-to-hide, ending on a signal and a page-side command round trip."""
import signal
import time

import pytest

from conftest import wait_until


def test_main_window_title_and_size(vorlek):
    vorlek.write_settings()
    vorlek.start()
    main = vorlek.main_window()
    assert vorlek.desktop.run("xdotool", "getwindowname", str(main)).stdout.strip() == "Vorlek"
    assert vorlek.geometry(main)[2:] == (680, 580)
    # The set-up step registered both hotkeys and said so.
    wait_until(lambda: "hotkey (yangi region) ro'yxatga olindi: Cmd+Shift+2" in vorlek.log_text(), what="hotkey log")


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_a_log_out_or_ctrl_c_ends_the_program_as_quit_does(vorlek, sig):
    vorlek.write_settings()
    vorlek.start()
    vorlek.proc.send_signal(sig)
    assert vorlek.proc.wait(timeout=10) == 0


def test_close_hides_and_second_launch_shows_the_same_instance(vorlek):
    vorlek.write_settings()
    vorlek.start()
    main = vorlek.main_window()
    vorlek.close_and_wait_hidden(main)
    assert vorlek.proc.poll() is None, "closing the main window must not end the program"

    second = vorlek.launch_again()
    assert second.returncode == 0
    wait_until(lambda: vorlek.is_viewable(main), what="main window shown again")
    assert vorlek.main_window() == main, "the same window comes back, no second instance"
    assert vorlek.proc.poll() is None


def background_pixel(vorlek, window):
    x, y, w, h = vorlek.geometry(window)
    out = vorlek.desktop.run("import", "-window", "root", "-crop", f"1x1+{x + w - 4}+{y + h - 4}", "-depth", "8", "txt:-").stdout
    return out.strip().splitlines()[-1].split()[2].lower()  # "#RRGGBB..."


def test_theme_from_settings_reaches_the_page(vorlek):
    # The page asks the core for the settings over the bridge and paints the light background.
    vorlek.write_settings(theme="light")
    vorlek.start()
    main = vorlek.main_window()
    wait_until(lambda: background_pixel(vorlek, main).startswith("#f7f5f0"), timeout=15, what="light background")


def test_invalid_settings_start_with_defaults(vorlek):
    vorlek.config_dir.mkdir(parents=True, exist_ok=True)
    (vorlek.config_dir / "settings.json").write_text("{ not json")
    vorlek.start()
    main = vorlek.main_window()
    wait_until(lambda: background_pixel(vorlek, main).startswith("#0c0b0a"), timeout=15, what="dark background")
    time.sleep(0.2)
    assert (vorlek.config_dir / "settings.json").read_text() == "{ not json", "a damaged file stays untouched"


def test_single_instance_without_a_session_bus(vorlek):
    """No usable bus: a per-user socket still makes a second launch show the running instance."""
    vorlek.write_settings()
    vorlek.start(DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
    main = vorlek.main_window()
    vorlek.close_and_wait_hidden(main)
    second = vorlek.launch_again()
    assert second.returncode == 0
    wait_until(lambda: vorlek.is_viewable(main), what="main window shown again")
    assert vorlek.proc.poll() is None
