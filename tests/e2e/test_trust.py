"""The program cannot be turned against its user: nothing dropped onto a window takes its page away
(a dropped picture opens in the editor), a crashed page comes back, and the end always comes."""
import http.server
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

from conftest import wait_until, web_processes
from page_reader import PageReader, named

HERE = Path(__file__).resolve().parent


class RecordingServer:
    """A loopback HTTP server that records every request it gets."""

    def __init__(self):
        self.paths = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                server.paths.append(self.path)
                body = b"<html><body>outside</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def server():
    s = RecordingServer()
    yield s
    s.stop()


def drag_onto(desktop, uris, window_box):
    """Drags `uris` from a stand-in file manager onto the middle of (x, y, w, h)."""
    source = subprocess.Popen([sys.executable, str(HERE / "drag_source.py"), *uris], env=desktop.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: desktop.run("xdotool", "search", "--onlyvisible", "--name", "^drag-source$").stdout.strip(),
                   what="drag source window")
        time.sleep(0.3)
        x, y, w, h = window_box
        desktop.run("xdotool", "mousemove", "60", "60", check=True)
        desktop.run("xdotool", "mousedown", "1", check=True)
        tx, ty = x + w // 2, y + h // 2
        for i in range(1, 21):
            desktop.run("xdotool", "mousemove", str(60 + (tx - 60) * i // 20), str(60 + (ty - 60) * i // 20), check=True)
            time.sleep(0.03)
        time.sleep(0.3)
        desktop.run("xdotool", "mouseup", "1", check=True)
        time.sleep(1.0)
    finally:
        source.terminate()
        source.wait(timeout=5)


def main_page_answers(vorlek, timeout=10):
    """The main page is ours and alive: its capture button is there to read."""
    reader = PageReader(vorlek.proc.pid)
    return reader.wait_for("Vorlek", named("push button", "Tarix"), timeout=timeout, what="main page")


def test_drops_never_take_a_window_away_and_a_picture_opens_in_the_editor(vorlek, server, home, scene):
    desktop = vorlek.desktop
    vorlek.write_settings()
    vorlek.start()
    main = vorlek.main_window()
    foreign_page = home / "x.html"
    foreign_page.write_text(f"<script>fetch('{server.url}/from-file')</script><p>foreign</p>")

    for uri in (f"{server.url}/x.html", foreign_page.as_uri()):
        drag_onto(desktop, [uri], vorlek.geometry(main))
        main_page_answers(vorlek)
        assert vorlek.editor_window() is None, f"{uri} opened nothing"
    assert server.paths == [], "the outside server was never asked"

    picture = home / "dropped.png"
    desktop.run("convert", str(scene), "-crop", "640x360+0+0", "+repage", str(picture), check=True)
    drag_onto(desktop, [picture.as_uri()], vorlek.geometry(main))
    editor = wait_until(vorlek.editor_window, timeout=20, what="editor with the dropped picture")

    # The same drops onto the editor: it stays the editor.
    drag_onto(desktop, [f"{server.url}/x.html"], vorlek.geometry(editor))
    reader = PageReader(vorlek.proc.pid)
    reader.wait_for("Vorlek — Muharrir", named("push button", "Pin"), what="editor page still ours")
    assert server.paths == []


def test_a_killed_page_process_comes_back(vorlek):
    vorlek.write_settings()
    vorlek.start()
    main_page_answers(vorlek)
    processes = web_processes(vorlek.proc.pid)
    assert len(processes) == 1, "only the main window's page runs at start"
    os.kill(processes[0], signal.SIGKILL)
    started = time.monotonic()
    wait_until(lambda: web_processes(vorlek.proc.pid) and web_processes(vorlek.proc.pid) != processes,
               timeout=5, what="a new web process")
    main_page_answers(vorlek, timeout=5)
    assert time.monotonic() - started < 4
    assert "veb jarayon to'xtadi (main" in vorlek.log_text()


def test_sigterm_ends_the_program_at_once_while_a_capture_is_under_way(vorlek, scene):
    """The capture's overlay pages call the core (window work on the main loop) as they start:
    SIGTERM at any point of it ends the program within a second, with status 0."""
    vorlek.write_settings(capture_mode="region")
    for delay in (0.2, 0.45, 0.7, 1.0):
        vorlek.start()
        main_page_answers(vorlek)
        vorlek.desktop.key("super+shift+2")
        time.sleep(delay)
        vorlek.proc.send_signal(signal.SIGTERM)
        started = time.monotonic()
        status = vorlek.proc.wait(timeout=10)
        assert status == 0
        assert time.monotonic() - started < 1.0, f"ended {time.monotonic() - started:.2f} s after SIGTERM"
        vorlek.log.close()
