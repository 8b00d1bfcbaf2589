#!/usr/bin/python3
"""A pointer for the headless compositor, which has no input devices (so clients get no
wl_pointer at all): a zwlr_virtual_pointer_v1 created over the Wayland wire protocol by hand.
Prints "ready", then reads commands on stdin, one a line, answering "ok" after each:
  move X Y      the pointer to (X, Y) in layout coordinates
  press|release the left button
The device exists until stdin closes."""
import argparse
import os
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class Wire:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("=II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        while True:
            while len(self.buffer) >= 8:
                obj, size_op = struct.unpack("=II", self.buffer[:8])
                size = size_op >> 16
                if len(self.buffer) < size:
                    break
                payload, self.buffer = self.buffer[8:size], self.buffer[size:]
                yield obj, size_op & 0xFFFF, payload
            data = self.sock.recv(65536)
            if not data:
                raise SystemExit("the compositor closed the connection")
            self.buffer += data

    def roundtrip(self, on_event=lambda *_: None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("=I", callback))  # wl_display.sync
        for obj, opcode, payload in self.events():
            if obj == callback:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                raise SystemExit(f"protocol error: {payload!r}")
            on_event(obj, opcode, payload)


def string_arg(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("=I", payload, at)
    text = payload[at + 4:at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default=os.environ.get("TESTBED_SIZE", "1920x1080"))
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    wire = Wire(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
    registry = wire.new_id()
    wire.send(1, 1, struct.pack("=I", registry))  # wl_display.get_registry
    globals_ = {}

    def on_global(obj, opcode, payload):
        if obj == registry and opcode == 0:
            (name,) = struct.unpack_from("=I", payload, 0)
            interface, at = read_string(payload, 4)
            globals_[interface] = name
    wire.roundtrip(on_global)
    if "zwlr_virtual_pointer_manager_v1" not in globals_:
        print("no virtual pointer manager", flush=True)
        return 2
    manager = wire.new_id()
    wire.send(registry, 0, struct.pack("=I", globals_["zwlr_virtual_pointer_manager_v1"])
              + string_arg("zwlr_virtual_pointer_manager_v1") + struct.pack("=II", 1, manager))
    pointer = wire.new_id()
    wire.send(manager, 0, struct.pack("=II", 0, pointer))  # create_virtual_pointer(seat: default)
    wire.roundtrip()
    print("ready", flush=True)

    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "move":
            x, y = int(words[1]), int(words[2])
            wire.send(pointer, 1, struct.pack("=IIIII", now(), x, y, width, height))  # motion_absolute
        elif words[0] in ("press", "release"):
            wire.send(pointer, 2, struct.pack("=III", now(), BTN_LEFT, 1 if words[0] == "press" else 0))
        wire.send(pointer, 4)  # frame
        wire.roundtrip()
        print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
