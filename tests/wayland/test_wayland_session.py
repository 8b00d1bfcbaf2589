"""The real program in a Wayland session (headless sway with the desktop portal, started by
tests/wayland/testbed.sh): it starts on GTK's Wayland backend, reports both hotkeys as not
registered with the reason to bind the capture commands, and a capture through the main page's
button takes the screen through the portal."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from conftest import APP_ID, wait_until  # noqa: E402
from program_log import assert_no_criticals  # noqa: E402

BINARY = os.environ.get("VORLEK_BINARY", str(Path(__file__).resolve().parents[2] / "build" / "vorlek"))
MAIN = "Vorlek"

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


def sway_windows(pid):
    tree = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True, text=True,
                                     check=True, timeout=10).stdout)
    found = []

    def walk(node):
        if node.get("pid") == pid:
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(tree)
    return found


@pytest.fixture
def vorlek():
    home = Path(tempfile.mkdtemp())
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
    env.pop("DISPLAY", None)
    config = home / ".config" / APP_ID
    config.mkdir(parents=True)
    (config / "settings.json").write_text(json.dumps({"save_dir": str(home / "history"), "retention": "never",
                                                      "capture_mode": "region"}))
    log = open(home / "vorlek.log", "ab")
    proc = subprocess.Popen([BINARY], env=env, stdout=log, stderr=subprocess.STDOUT)
    proc.home = home
    proc.log_text = lambda: (home / "vorlek.log").read_text(errors="replace")
    yield proc
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    log.close()
    assert_no_criticals(proc.log_text())


def test_the_program_runs_on_wayland_reports_hotkeys_and_captures_through_the_portal(vorlek):
    from page_reader import Atspi, PageReader
    wait_until(lambda: sway_windows(vorlek.pid), timeout=30, what="main window on sway")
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
    assert sway_windows(vorlek.pid), "the main window is back on sway"
