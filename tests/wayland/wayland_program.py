"""The program in the Wayland test bed's session, and what the Wayland tests read of sway and
its clipboard."""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from conftest import APP_ID, wait_until  # noqa: E402
from processes import end_process  # noqa: E402

BINARY = os.environ.get("VORLEK_BINARY", str(Path(__file__).resolve().parents[2] / "build" / "vorlek"))


def run(*args, timeout=30, **kw):
    return subprocess.run(list(args), capture_output=True, timeout=timeout, **kw)


def swaymsg(*args):
    return run("swaymsg", *args, check=True, text=True).stdout


def sway_nodes(predicate):
    """Nodes of sway's layout tree (tiled and floating) for which predicate holds."""
    tree = json.loads(swaymsg("-r", "-t", "get_tree"))
    found = []

    def walk(node):
        if predicate(node):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(tree)
    return found


def windows_of(pid):
    return sway_nodes(lambda n: n.get("pid") == pid)


def clipboard_png():
    result = run("wl-paste", "--no-newline", "-t", "image/png", timeout=10)
    return result.stdout if result.returncode == 0 and result.stdout[:4] == b"\x89PNG" else None


class WaylandVorlek:
    """The program with its own HOME and XDG folders, in the test bed's session."""

    def __init__(self, env=None):
        self.home = Path(tempfile.mkdtemp(prefix="vorlek-wl-"))
        self.env = dict(env or os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                        XDG_CACHE_HOME=str(self.home / ".cache"), XDG_DATA_HOME=str(self.home / ".local/share"))
        self.env.pop("DISPLAY", None)
        self.history = self.home / "history"
        self.cache = self.home / ".cache" / APP_ID
        self.proc = None
        self.log_path = self.home / "vorlek.log"

    def start(self, **settings):
        """Starts it with these settings (region capture unless told) and waits for its main window."""
        config = self.home / ".config" / APP_ID
        config.mkdir(parents=True, exist_ok=True)
        values = {"save_dir": str(self.history), "retention": "never", "capture_mode": "region"}
        values.update(settings)
        (config / "settings.json").write_text(json.dumps(values))
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen([BINARY], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: self.windows(), timeout=30, what="main window on sway")
        return self

    @property
    def pid(self):
        return self.proc.pid

    def command(self, *args):
        """A second launch, which hands its action to the running program and returns."""
        return run(BINARY, *args, env=self.env, timeout=20)

    def log_text(self):
        return self.log_path.read_text(errors="replace") if self.log_path.exists() else ""

    def windows(self, name=None):
        return sway_nodes(lambda n: n.get("pid") == self.proc.pid and (name is None or n.get("name") == name))

    def stop(self):
        end_process(self.proc)
