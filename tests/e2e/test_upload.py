"""Cloud-link from the editor window: the rendered picture goes to the user's server with the
token from the keyring, and the link the server answers ends up on the clipboard and in a toast."""
import email.parser
import email.policy
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest

from conftest import APP_ID, png_size, wait_until
from conftest import EDITOR_TITLE as TITLE
from page_reader import PageReader, named, showing_text
from status_notifier import TrayItem, TrayWatcher

TOKEN = "e2e-token-5f3a"
SCHEMA = APP_ID + ".UploadToken"


class UploadServer:
    """Answers POST /upload like an upload server and records every request."""

    def __init__(self):
        self.requests = []
        server = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                server.requests.append({"path": self.path, "headers": dict(self.headers), "body": body})
                answer = json.dumps({"url": f"{server.base_url}/v/k7Qx", "slug": "k7Qx", "bytes": len(body)})
                self.send_response(201)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer.encode())

            def log_message(self, *args):
                pass

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base_url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def form_parts(request):
    """The multipart body's parts as (name, file name, content type, bytes)."""
    head = f"Content-Type: {request['headers']['Content-Type']}\r\n\r\n".encode()
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + request["body"])
    return [(p.get_param("name", header="content-disposition"), p.get_filename(), p.get_content_type(),
             p.get_payload(decode=True)) for p in message.iter_parts()]


@pytest.fixture
def upload_server():
    server = UploadServer()
    yield server
    server.stop()


@pytest.fixture
def keyring_token(vorlek):
    """The token as the settings page would keep it: in the session's Secret Service only."""
    attributes = ["xdg:schema", SCHEMA, "app", APP_ID]
    vorlek.desktop.run("secret-tool", "store", "--label=Vorlek upload token", *attributes, input=TOKEN, check=True)
    yield TOKEN
    vorlek.desktop.run("secret-tool", "clear", *attributes)


@pytest.fixture
def tray_item(vorlek, upload_server, keyring_token):
    watcher = TrayWatcher()
    try:
        vorlek.write_settings(capture_mode="fullscreen", server_url=f"  {upload_server.base_url}//  ")
        vorlek.start()
        yield TrayItem(*watcher.wait_item())
    finally:
        watcher.stop()


def test_cloud_link_uploads_the_picture_and_copies_the_link(vorlek, scene, upload_server, tray_item):
    desktop = vorlek.desktop
    tray_item.click("Vorlek ol")
    reader = PageReader(vorlek.proc.pid)
    button = reader.wait_for(TITLE, named("push button", "Cloud-link"), what="Cloud-link button", timeout=30)
    x, y = button.centre()
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1", check=True)

    link = f"{upload_server.base_url}/v/k7Qx"
    # Toasts stay 2.6 s: read this one as soon as it comes.
    reader.wait_for(TITLE, showing_text(f"Link nusxalandi ✓ {link}"), what="upload toast", timeout=30)

    assert len(upload_server.requests) == 1
    request = upload_server.requests[0]
    assert request["path"] == "/upload", "the base URL is trimmed of spaces and trailing slashes"
    assert request["headers"]["Authorization"] == f"Bearer {TOKEN}"
    assert request["headers"]["Content-Type"].startswith("multipart/form-data; boundary=")
    [(name, file_name, content_type, data)] = form_parts(request)
    assert (name, file_name, content_type) == ("file", "vorlek.png", "image/png")
    assert png_size(data) == (1920, 1080), "the picture at its own size"

    clip = wait_until(lambda: desktop.run("xclip", "-selection", "clipboard", "-o").stdout == link and link,
                      timeout=10, what="link on the clipboard")
    assert clip == link
    assert TOKEN not in vorlek.log_text(), "the token is never written out"
