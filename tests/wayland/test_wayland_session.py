"""The real program in a Wayland session (headless sway with the desktop portal, started by
tests/wayland/testbed.sh): it starts on GTK's Wayland backend, reports both hotkeys as not
registered with the reason to bind the capture commands, and a capture through the main page's
button takes the screen through the portal."""
import os
import subprocess

import pytest

from wayland_program import WaylandVorlek, windows_of
from conftest import APP_ID, wait_until  # noqa: E402  (on the path through wayland_program)
from program_log import assert_no_criticals  # noqa: E402

MAIN = "Vorlek"

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


@pytest.fixture
def vorlek():
    app = WaylandVorlek().start()
    yield app
    app.stop()
    assert_no_criticals(app.log_text())


def test_the_program_runs_on_wayland_reports_hotkeys_and_captures_through_the_portal(vorlek):
    from page_reader import Atspi, PageReader
    wait_until(lambda: windows_of(vorlek.pid), timeout=30, what="main window on sway")
    reader = PageReader(vorlek.pid)
    reason = reader.wait_for(MAIN, lambda n: "vorlek --capture region" in n.text, timeout=30,
                             what="hotkey reason on the main page")
    assert "vorlek --capture last" in reason.text
    assert "hotkey (yangi region) '" in vorlek.log_text()

    button = reader.wait_for(MAIN, lambda n: n.role == "push button" and n.name.startswith("Vorlek ol"),
                             what="capture button")
    Atspi.Action.do_action(button.accessible, 0)  # the button's own press, no pointer needed
    scratch = vorlek.home / ".cache" / APP_ID / "vorlek-cap-0.png"
    # The overlay (a layer-shell surface, so not in sway's window tree) shows its hint.
    reader.wait_for(MAIN, lambda n: "Tanlash uchun torting" in n.text, timeout=20, what="overlay page")
    compare = subprocess.run(["compare", "-metric", "AE", str(scratch), os.environ["TESTBED_PICTURE"], "null:"],
                             capture_output=True, text=True, timeout=30)
    assert compare.stderr.strip() == "0", f"the captured picture differs from the screen: {compare.stderr}"
    # It has the keyboard: Escape cancels and brings the main window back.
    subprocess.run(["wtype", "-k", "Escape"], check=True, timeout=10)
    reader.wait_for(MAIN, lambda n: n.role == "status bar" and n.text == "Bekor qilindi", timeout=15,
                    what="cancelled status")
    assert windows_of(vorlek.pid), "the main window is back on sway"
