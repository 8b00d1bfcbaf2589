"""Updates end to end: a per-user installation of version X, a loopback update server with a
manifest and packages signed by the minisign tool, and the settings page's update check.
Run by tests/package/update_check.sh, which builds both versions; skipped without them."""
import http.server
import json
import os
import shutil
import subprocess
import threading
import time
from pathlib import Path

import pytest

from conftest import wait_until
from page_reader import PageReader, click, named, showing_text

MAIN = "Vorlek"
OLD_PREFIX = os.environ.get("VORLEK_UPDATE_OLD_PREFIX")
OLD = os.environ.get("VORLEK_UPDATE_OLD_VERSION")
NEW_PACKAGE = os.environ.get("VORLEK_UPDATE_NEW_PACKAGE")
NEW = os.environ.get("VORLEK_UPDATE_NEW_VERSION")

pytestmark = pytest.mark.skipif(not (OLD_PREFIX and NEW_PACKAGE), reason="needs tests/package/update_check.sh")

FAILED = "Yangilanishni tekshirib bo'lmadi: "


class UpdateServer:
    """Serves /vorlek/latest.json and the package on 127.0.0.1; the package after a pause (so the
    page's status during the download can be seen), whole or cut short."""

    def __init__(self):
        self.files = {}
        self.truncate = set()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = server.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                if self.path.endswith(".tar.gz"):
                    time.sleep(1.5)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.path in server.truncate:
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_key(folder: Path, name: str):
    subprocess.run(["minisign", "-G", "-W", "-f", "-p", str(folder / f"{name}.pub"), "-s", str(folder / f"{name}.sec")],
                   check=True, capture_output=True)
    return (folder / f"{name}.pub").read_text()


def sign(folder: Path, key: str, package: Path) -> str:
    signature = folder / f"{package.name}.{key}.minisig"
    subprocess.run(["minisign", "-S", "-s", str(folder / f"{key}.sec"), "-m", str(package), "-x", str(signature),
                    "-t", f"vorlek {package.name}"], check=True, capture_output=True)
    return signature.read_text()


@pytest.fixture
def update_env(home):
    keys = home / "keys"
    keys.mkdir()
    public = make_key(keys, "release")
    make_key(keys, "stranger")
    prefix = home / "prefix"
    shutil.copytree(OLD_PREFIX, prefix, symlinks=True)
    server = UpdateServer()
    yield {"keys": keys, "public": public, "prefix": prefix, "server": server}
    server.stop()


def publish(env, version, signature, package_bytes, truncated=False):
    server = env["server"]
    server.files["/pkg/vorlek.tar.gz"] = package_bytes
    if truncated:
        server.truncate.add("/pkg/vorlek.tar.gz")
    server.files["/vorlek/latest.json"] = json.dumps({
        "version": version, "notes": "test",
        "platforms": {"linux-x86_64": {"url": server.url + "/pkg/vorlek.tar.gz", "signature": signature}},
    }).encode()


def start_installed(vorlek, env):
    binary = env["prefix"] / "bin" / "vorlek"
    vorlek.write_settings()
    vorlek.env.update(VORLEK_UPDATE_URL=env["server"].url, VORLEK_UPDATE_PUBKEY=env["public"])
    vorlek.log = open(vorlek.log_path, "ab")
    vorlek.proc = subprocess.Popen([str(binary)], env=vorlek.env, stdout=vorlek.log, stderr=subprocess.STDOUT)
    vorlek.wait_main_window()
    return binary


def check_for_updates(vorlek):
    reader = PageReader(vorlek.proc.pid)
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Sozlamalar"), what="settings link"))
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Yangilanish"), what="update section"))
    click(vorlek.desktop, reader.wait_for(MAIN, named("push button", "Yangilanishni tekshir"), what="check button"))
    return reader


def version_of(binary):
    return subprocess.run([str(binary), "--version"], capture_output=True, text=True, timeout=10).stdout.strip()


def test_a_per_user_installation_updates_itself_and_restarts(vorlek, update_env):
    package = Path(NEW_PACKAGE)
    publish(update_env, NEW, sign(update_env["keys"], "release", package), package.read_bytes())
    binary = start_installed(vorlek, update_env)
    assert version_of(binary) == f"Vorlek {OLD}"
    reader = check_for_updates(vorlek)
    reader.wait_for(MAIN, showing_text(f"Yangi versiya {NEW} topildi — yuklab o'rnatilmoqda…"), timeout=15,
                    what="update found")
    wait_until(lambda: version_of(binary) == f"Vorlek {NEW}", timeout=30, what="new version installed")
    assert version_of(binary.with_name("vorlek.previous")) == f"Vorlek {OLD}", "the previous binary is kept"
    # The page restarts the program: the same process runs the new binary and shows its window.
    wait_until(lambda: vorlek.log_text().count("hotkey (yangi region) ro'yxatga olindi") >= 2, timeout=30,
               what="restarted")
    assert vorlek.proc.poll() is None
    assert os.readlink(f"/proc/{vorlek.proc.pid}/exe") == str(binary)
    vorlek.wait_main_window()


@pytest.mark.parametrize("case", ["bad signature", "another key", "older version", "truncated download"])
def test_a_package_that_does_not_verify_changes_nothing(vorlek, update_env, home, case):
    package = Path(NEW_PACKAGE)
    good = package.read_bytes()
    other = home / "other.tar.gz"
    other.write_bytes(good + b"tampered")
    signature = {
        "bad signature": sign(update_env["keys"], "release", other),
        "another key": sign(update_env["keys"], "stranger", package),
    }.get(case, sign(update_env["keys"], "release", package))
    publish(update_env, "0.0.1" if case == "older version" else NEW, signature, good,
            truncated=case == "truncated download")
    binary = start_installed(vorlek, update_env)
    before = binary.read_bytes()
    reader = check_for_updates(vorlek)
    if case == "older version":
        reader.wait_for(MAIN, showing_text("Siz eng so'nggi versiyadasiz (yoki yangilanish yo'q)."), timeout=20,
                        what="no update")
    else:
        reader.wait_for(MAIN, showing_text(FAILED), timeout=20, what="failure text")
    assert binary.read_bytes() == before
    assert version_of(binary) == f"Vorlek {OLD}"
    assert not binary.with_name("vorlek.previous").exists()
    assert not (update_env["prefix"] / ".vorlek-update").exists(), "nothing was unpacked"
    assert vorlek.proc.poll() is None
