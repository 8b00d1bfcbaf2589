"""Pointer input in the Wayland test bed: the virtual pointer that testbed.sh keeps in sway's
seat, driven through its command queue (TESTBED_POINTER). Used by the Wayland session tests and
the Wayland benchmark."""
import json
import os
import subprocess
import time


def layout_size():
    """Width and height of the box around every active output (absolute moves are relative to it)."""
    outputs = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_outputs"], capture_output=True, text=True,
                                        check=True, timeout=10).stdout)
    rects = [o["rect"] for o in outputs if o.get("active")]
    return (max(r["x"] + r["width"] for r in rects), max(r["y"] + r["height"] for r in rects))


def pointer(*commands):
    with open(os.environ["TESTBED_POINTER"], "w") as queue:
        queue.write("".join(command + "\n" for command in commands))


def move(x, y, size):
    pointer(f"move {x} {y} {size[0]} {size[1]}")


def drag(x0, y0, x1, y1, steps=12):
    """A left-button drag in layout coordinates; answers the time right after the release was sent."""
    size = layout_size()
    move(x0, y0, size)
    time.sleep(0.05)
    pointer("press")
    for i in range(1, steps + 1):
        move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, size)
        time.sleep(0.02)
    pointer("release")
    return time.monotonic()
