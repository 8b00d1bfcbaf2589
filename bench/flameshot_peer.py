"""Flameshot as a black-box peer: its daemon with a private HOME, one `flameshot gui` process per
capture. Every process started here is ended here, by PID."""
import shutil
import subprocess
import sys
import time
from pathlib import Path

# Imported before the benchmarks' desktop set-up puts the test harness on the path.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from processes import end_process as stop  # noqa: E402


def available():
    return shutil.which("flameshot") is not None


class FlameshotPeer:
    def __init__(self, desktop, home: Path):
        self.desktop = desktop
        self.home = home
        config = home / ".config" / "flameshot"
        config.mkdir(parents=True, exist_ok=True)
        # No tray host and no notification daemon here; the rest stays at its defaults.
        (config / "flameshot.ini").write_text(
            "[General]\ndisabledTrayIcon=true\nshowStartupLaunchMessage=false\nshowDesktopNotification=false\n")
        self.env = dict(desktop.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
        self.log = open(home / "flameshot.log", "ab")
        self.daemon = None
        self.gui = None

    def start(self):
        self.daemon = subprocess.Popen(["flameshot"], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        time.sleep(1.5)  # the daemon registers on the bus; a gui started earlier would become the daemon
        return self

    def open_gui(self):
        """Starts a capture; returns right after the process was spawned."""
        self.gui = subprocess.Popen(["flameshot", "gui"], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)

    def end_gui(self, timeout=5):
        """Waits for the gui process to leave after Escape or a copy; ends it by PID if it stays."""
        if not self.gui:
            return True
        try:
            self.gui.wait(timeout=timeout)
            ended = True
        except subprocess.TimeoutExpired:
            stop(self.gui)
            ended = False
        self.gui = None
        return ended

    def stop(self):
        stop(self.gui)
        stop(self.daemon)
        self.log.close()
