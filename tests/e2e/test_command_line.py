"""The command line: actions handed to the running instance (over the session bus and over the
per-user socket when there is none), actions of a launch that starts the program, and the options
that need no display."""
import os
import subprocess

import pytest

from conftest import BINARY, png_size, wait_until

NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}


def run_cli(vorlek, *args, env=None, timeout=15):
    return subprocess.run([BINARY, *args], env=env or vorlek.env, capture_output=True, text=True,
                          timeout=timeout, cwd=vorlek.home)


def start_running(vorlek, extra_env=None, **settings):
    vorlek.write_settings(**settings)
    vorlek.start(**(extra_env or {}))
    wait_until(lambda: "hotkey (yangi region) ro'yxatga olindi" in vorlek.log_text(), what="set-up done")


def last_region(vorlek):
    vorlek.config_dir.mkdir(parents=True, exist_ok=True)
    (vorlek.config_dir / "last_region.json").write_text(
        '{"label":"overlay-0","x":500,"y":350,"width":240,"height":160,"phys_width":1920,"phys_height":1080}')


@pytest.mark.parametrize("bus", ["session bus", "socket"])
def test_capture_modes_are_carried_out_by_the_running_instance(vorlek, scene, bus):
    extra = NO_BUS if bus == "socket" else None
    # Fullscreen in the settings: only the asked-for mode can bring an overlay.
    start_running(vorlek, extra, capture_mode="fullscreen", quick_copy=True)
    for mode in ("region", "window"):
        done = run_cli(vorlek, "--capture", mode)
        assert done.returncode == 0, done.stderr
        wait_until(lambda: vorlek.overlays(), timeout=15, what=f"overlay for --capture {mode}")
        vorlek.desktop.key("Escape")
        wait_until(lambda: not vorlek.overlays(), what="overlay closed")

    # Region in the settings: --capture fullscreen goes straight to the editor.
    vorlek.write_settings(capture_mode="region", quick_copy=True)
    assert run_cli(vorlek, "--capture", "fullscreen").returncode == 0
    wait_until(vorlek.editor_window, timeout=20, what="editor for --capture fullscreen")
    assert not vorlek.overlays()

    # The remembered region, with quick copy: straight to the history, no window.
    last_region(vorlek)
    assert run_cli(vorlek, "--capture", "last").returncode == 0
    saved = wait_until(lambda: list(vorlek.history_dir.glob("vorlek-*.png")), timeout=15, what="last-region file")
    assert png_size(saved[0].read_bytes()) == (240, 160)
    assert vorlek.proc.poll() is None, "still the one instance"


@pytest.mark.parametrize("bus", ["session bus", "socket"])
def test_open_shows_the_picture_in_the_editor_of_the_running_instance(vorlek, home, bus):
    start_running(vorlek, NO_BUS if bus == "socket" else None)
    picture = home / "pictures" / "a picture.png"
    picture.parent.mkdir()
    vorlek.desktop.run("convert", "-size", "640x400", "xc:#3080c0", str(picture), check=True)
    done = run_cli(vorlek, "--open", "pictures/a picture.png")  # relative to the launch's folder
    assert done.returncode == 0, done.stderr
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor window")
    x, y, w, h = vorlek.geometry(editor)
    wait_until(lambda: vorlek.desktop.screen_pixel(x + w // 2, y + h // 2) == (0x30, 0x80, 0xc0), timeout=20,
               what="the picture in the editor")


def test_a_launch_that_starts_the_program_carries_out_its_action(vorlek, scene):
    vorlek.write_settings(capture_mode="fullscreen")
    vorlek.log = open(vorlek.log_path, "ab")
    vorlek.proc = subprocess.Popen([BINARY, "--capture", "region"], env=vorlek.env, stdout=vorlek.log,
                                   stderr=subprocess.STDOUT)
    wait_until(lambda: vorlek.overlays(), timeout=30, what="overlay of the starting launch")
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
    assert vorlek.proc.poll() is None, "the program keeps running"


def test_a_picture_that_is_not_one_is_refused_by_the_instance(vorlek, home):
    start_running(vorlek)
    text = home / "notes.png"
    text.write_text("not a picture")
    assert run_cli(vorlek, "--open", str(text)).returncode == 0  # handed on; the instance refuses it
    wait_until(lambda: "buyruq qatori xato:" in vorlek.log_text(), what="refusal logged")
    assert vorlek.editor_window() is None


def test_options_that_need_no_display(vorlek, home):
    bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    bare.update(HOME=str(home))
    version = run_cli(vorlek, "--version", env=bare)
    assert version.returncode == 0 and version.stdout.startswith("Vorlek ")
    helped = run_cli(vorlek, "--help", env=bare)
    assert helped.returncode == 0 and "--capture region|window|fullscreen|last" in helped.stdout

    cases = [(["--bogus"], 2, "noma'lum parametr: --bogus"),
             (["--capture", "sideways"], 2, "noma'lum rejim: sideways"),
             (["--capture"], 2, "--capture uchun qiymat kerak"),
             (["--open", "missing.png"], 1, f"fayl topilmadi: {home / 'missing.png'}"),
             (["--ocr", "missing.png"], 1, "fayl topilmadi:")]
    for args, status, message in cases:
        done = run_cli(vorlek, *args, env=bare)
        assert done.returncode == status, (args, done.stderr)
        assert message in done.stderr, (args, done.stderr)
        assert done.stdout == ""
