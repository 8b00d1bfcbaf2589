"""Global hotkeys against a rival X client that already holds one of the combinations."""
import select
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import wait_until
from processes import end_process
from page_reader import PageReader, showing_text


@pytest.fixture
def rival(desktop):
    """Holds Super+Shift+2 on the root window before the program starts."""
    script = Path(__file__).with_name("key_holder.py")
    proc = subprocess.Popen([sys.executable, str(script), desktop.display, "2", "super", "shift"],
                            stdout=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([proc.stdout], [], [], 10)
        line = proc.stdout.readline().strip() if ready else "no answer"
        assert line == "ready", f"the rival could not take the combination: {line!r}"
        yield proc
    finally:
        end_process(proc)


def test_a_taken_combination_is_logged_and_the_other_hotkey_still_works(vorlek, scene, rival):
    vorlek.write_settings(capture_mode="region")
    vorlek.start()
    wait_until(lambda: "hotkey (oxirgi region) ro'yxatga olindi: Cmd+Shift+1" in vorlek.log_text(),
               what="last-region hotkey registered")
    failure = [line for line in vorlek.log_text().splitlines() if line.startswith("hotkey (yangi region) 'Cmd+Shift+2': ")]
    assert failure and "already registered" in failure[0], vorlek.log_text()
    assert "hotkey (yangi region) ro'yxatga olindi" not in vorlek.log_text()

    # The main page warns about the hotkey that does not work, with the friendly reason.
    reader = PageReader(vorlek.proc.pid)
    warning = reader.wait_for("Vorlek", showing_text("«Yangi region» hotkey (Cmd+Shift+2) ishlamayapti."),
                              what="hotkey warning")
    assert "band qilib turibdi" in warning.text, warning.text
    assert not reader.find("Vorlek", showing_text("«Oxirgi region» hotkey")), "the working hotkey is not named"

    # No region is remembered yet, so the last-region hotkey falls back to a selection.
    vorlek.desktop.key("super+shift+1")
    overlay = wait_until(lambda: vorlek.overlays(), timeout=15, what="overlay window")[0]
    assert vorlek.geometry(overlay) == (0, 0, 1920, 1080)
    vorlek.desktop.key("Escape")
    wait_until(lambda: not vorlek.overlays(), what="overlay closed")
