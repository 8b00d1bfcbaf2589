"""Runs the WebKitGTK editor benchmark (editor_webkit_bench, built here) on a private 1920x1080
Xvfb with no window manager (the window fills the screen at 0,0), with a throw-away HOME so the
web storage it makes goes nowhere. Passes its figures through; asserts nothing.

Usage: editor_webkit.py [build-dir]"""
import json
import subprocess
import sys
from pathlib import Path

from desktop_setup import ROOT, exit_cleanly_on_sigterm, remove_home, temp_home
from conftest import Desktop  # noqa: E402  (desktop_setup puts the harness on the path)
from figures import Report

LIMIT = 150  # seconds for the benchmark itself
FIGURES = "figures: "  # the benchmark's last line: its values as JSON, kept, not printed


def main():
    exit_cleanly_on_sigterm()
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    if not build.is_absolute():
        build = ROOT / build
    # Configure again first: a bench source added since the last configure is a new target.
    built = subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build)], capture_output=True, text=True)
    if built.returncode == 0:
        built = subprocess.run(["cmake", "--build", str(build), "--target", "editor_webkit_bench"],
                               capture_output=True, text=True)
    if built.returncode != 0:
        sys.stderr.write(built.stdout + built.stderr)
        print("editor_webkit_bench did not build")
        return 1
    report = Report("editor-webkit")
    home = temp_home("vorlek-bench-webkit-")
    desktop = bench = None
    try:
        desktop = Desktop(size="1920x1080", window_manager=False)
        env = dict(desktop.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"))
        bench = subprocess.Popen([str(build / "editor_webkit_bench"), str(ROOT / "bench" / "editor-scenario.js")],
                                 env=env, stdout=subprocess.PIPE, text=True)
        for line in bench.stdout:
            # The page's console messages come out here too: keep them with the diagnostics.
            if line.startswith("CONSOLE"):
                sys.stderr.write(line)
            elif line.startswith(FIGURES):
                for key, values in json.loads(line[len(FIGURES):]).items():
                    report.keep(key, values, unit="ms")
            else:
                report.line(line.rstrip("\n"))
        status = bench.wait(timeout=LIMIT)
        if status != 0:
            report.line(f"(the benchmark ended with status {status})")
        return status
    finally:
        if bench and bench.poll() is None:
            bench.terminate()
            try:
                bench.wait(timeout=5)
            except subprocess.TimeoutExpired:
                bench.kill()
        if desktop:
            desktop.stop()
        remove_home(home)
        report.close()


if __name__ == "__main__":
    sys.exit(main())
