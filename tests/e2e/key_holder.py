"""Another X client that holds a key combination, as a rival program would.

Usage: key_holder.py DISPLAY KEY MODIFIER... (modifier names: shift, control, super, alt).
Grabs KEY with the modifiers on the root window in every Caps/Num Lock variant, prints "ready"
once the server accepted all grabs (or "failed: ..." and exits 1), then holds them until killed.
"""
import signal
import sys

from Xlib import X, XK, display, error


def modifier_mask(d, keysym_name):
    """The modifier bit that carries the key of this keysym in the server's modifier map."""
    keycode = d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    for index, keycodes in enumerate(d.get_modifier_mapping()):
        if keycode and keycode in keycodes:
            return 1 << index
    return 0


def main():
    name, key, modifiers = sys.argv[1], sys.argv[2], sys.argv[3:]
    d = display.Display(name)
    fixed = {"shift": X.ShiftMask, "control": X.ControlMask}
    by_key = {"super": "Super_L", "alt": "Alt_L"}
    mask = 0
    for m in modifiers:
        mask |= fixed[m] if m in fixed else modifier_mask(d, by_key[m])
    numlock = modifier_mask(d, "Num_Lock")
    keycode = d.keysym_to_keycode(XK.string_to_keysym(key))
    root = d.screen().root
    catcher = error.CatchError(error.BadAccess)
    for extra in {0, X.LockMask, numlock, X.LockMask | numlock}:
        root.grab_key(keycode, mask | extra, False, X.GrabModeAsync, X.GrabModeAsync, onerror=catcher)
    d.sync()
    if catcher.get_error():
        print(f"failed: {catcher.get_error()}", flush=True)
        return 1
    print("ready", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        d.next_event()  # keeps the connection, and so the grabs, alive


if __name__ == "__main__":
    sys.exit(main())
