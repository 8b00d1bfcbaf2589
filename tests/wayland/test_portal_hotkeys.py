"""The program's hotkeys through a GlobalShortcuts portal (inside tests/wayland/testbed.sh, on a
private session bus where the stand-in portal shortcuts_portal.py answers, since no desktop here
implements the interface): both slots are bound in one session at start-up, and a shortcut the
desktop activates reaches the new-region hotkey's handler."""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from conftest import APP_ID, wait_until  # noqa: E402
from processes import end_process  # noqa: E402

HERE = Path(__file__).resolve().parent
BINARY = os.environ.get("VORLEK_BINARY", str(HERE.parents[1] / "build" / "vorlek"))

if "TESTBED_PICTURE" not in os.environ:
    pytest.skip("not inside the Wayland test bed (tests/wayland/testbed.sh run -- ...)", allow_module_level=True)


@pytest.fixture
def private_bus(tmp_path):
    # A runtime folder of its own (with the compositor's socket): services this bus starts (the
    # accessibility bus) must not replace, and on leaving remove, the session's sockets there.
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    display = os.environ["WAYLAND_DISPLAY"]
    (runtime / display).symlink_to(Path(os.environ["XDG_RUNTIME_DIR"]) / display)
    env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()
    portal = subprocess.Popen(["/usr/bin/python3", str(HERE / "shortcuts_portal.py")], env=env,
                              stdout=subprocess.PIPE, text=True)
    try:
        assert portal.stdout.readline().strip() == "ready"
        yield env
    finally:
        for proc in (portal, daemon):
            proc.terminate()
            proc.wait(timeout=10)


def stand_in(env, method, *args):
    """Calls the stand-in's control interface; Calls answers the recorded calls as a list."""
    from gi.repository import Gio, GLib
    bus = Gio.DBusConnection.new_for_address_sync(
        env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    params = GLib.Variant("(" + "s" * len(args) + ")", args) if args else None
    reply = bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                          "org.vorlek.test.StandIn", method, params, None, Gio.DBusCallFlags.NONE, 10000, None)
    bus.close_sync(None)
    return json.loads(reply.unpack()[0]) if method == "Calls" else None


def test_hotkeys_are_bound_through_the_portal_and_fire(private_bus):
    home = Path(tempfile.mkdtemp())
    env = dict(private_bus, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
    env.pop("DISPLAY", None)
    config = home / ".config" / APP_ID
    config.mkdir(parents=True)
    (config / "settings.json").write_text(json.dumps({"save_dir": str(home / "history"), "retention": "never",
                                                      "hotkey": "Ctrl+Alt+PrintScreen", "capture_mode": "region"}))
    log_path = home / "vorlek.log"
    with open(log_path, "ab") as log:
        proc = subprocess.Popen([BINARY], env=env, stdout=log, stderr=subprocess.STDOUT)
    log_text = lambda: log_path.read_text(errors="replace")  # noqa: E731
    try:
        wait_until(lambda: "hotkey (oxirgi region)" in log_text(), timeout=30, what="both hotkeys registered")
        assert "hotkey (yangi region) ro'yxatga olindi: Ctrl+Alt+PrintScreen" in log_text(), log_text()
        assert "hotkey (oxirgi region) ro'yxatga olindi: Cmd+Shift+1" in log_text(), log_text()
        calls = stand_in(env, "Calls")
        binds = [c for c in calls if c["method"] == "BindShortcuts"]
        assert len(binds) == 1, calls
        assert [(s[0], s[1]["preferred_trigger"]) for s in binds[0]["shortcuts"]] == [
            ("new-region", "CTRL+ALT+Print"), ("last-region", "SHIFT+LOGO+1")]

        stand_in(env, "Press", "new-region")
        wait_until(lambda: "hotkey (yangi region) bosildi: Released" in log_text(), timeout=15,
                   what="the shortcut's press and release in the log")
        assert "hotkey (yangi region) bosildi: Pressed" in log_text()
    finally:
        end_process(proc, timeout=10)
    # Ending the program closes its portal session.
    assert "Session.Close" in [c["method"] for c in stand_in(private_bus, "Calls")]
