"""Watches the screen from outside, the way a user sees it: a few root-window pixels read with
GetImage (one round trip each, well under a millisecond), windows found by walking the tree,
the clipboard's owner. Polls every couple of milliseconds so a figure is off by at most that."""
import time

from Xlib import X, display as xdisplay
from Xlib.protocol import request

POLL = 0.002


def brightness(pixel):
    return sum(pixel[:3])


def colourful(pixel):
    return max(pixel[:3]) - min(pixel[:3]) >= 80


class ScreenProbe:
    def __init__(self, display_name: str):
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self.width = self.d.screen().width_in_pixels
        self.height = self.d.screen().height_in_pixels
        self.clipboard = self.d.intern_atom("CLIPBOARD")

    def close(self):
        self.d.close()

    # Pixels -------------------------------------------------------------------------------

    def pixel(self, x, y):
        data = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return tuple(data[:3])

    def pixels(self, points):
        return [self.pixel(x, y) for x, y in points]

    def row(self, x, y, width):
        data = self.root.get_image(x, y, width, 1, X.ZPixmap, 0xFFFFFFFF).data
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 4)]

    def bright_points(self, design_points, design_width=1920):
        """Sample points near the given places (on a 1920-wide grid, scaled to this screen), each
        moved to the brightest pixel around it so a dim shows as a clear ratio."""
        s = self.width / design_width
        chosen = []
        for dx, dy in design_points:
            cx, cy = int(dx * s), int(dy * s)
            best = max(((x, y) for x in range(cx - 12, cx + 13, 4) for y in range(cy - 12, cy + 13, 4)),
                       key=lambda p: brightness(self.pixel(*p)))
            chosen.append(best)
        return chosen

    # Waiting ------------------------------------------------------------------------------

    def wait(self, predicate, timeout, since=None):
        """Seconds from `since` (a time.monotonic() value; default now) until predicate() holds,
        or None when it did not within timeout."""
        start = time.monotonic() if since is None else since
        end = time.monotonic() + timeout
        while True:
            now = time.monotonic()
            if predicate():
                return now - start
            if now > end:
                return None
            time.sleep(POLL)

    # Windows ------------------------------------------------------------------------------

    def _walk(self, window):
        try:
            children = window.query_tree().children
        except Exception:
            return
        for child in children:
            yield child
            yield from self._walk(child)

    def viewable_window(self, name, min_width=200):
        """A viewable, managed top-level named exactly `name`, as (window, x, y, w, h) in root
        coordinates, or None."""
        for w in self._walk(self.root):
            try:
                if w.get_wm_name() != name:
                    continue
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable or attrs.override_redirect:
                    continue
                geo = w.get_geometry()
                if geo.width < min_width:
                    continue
                pos = w.translate_coords(self.root, 0, 0)
                return w, -pos.x, -pos.y, geo.width, geo.height
            except Exception:
                continue
        return None

    # Clipboard ----------------------------------------------------------------------------

    def clipboard_owner(self):
        return self.d.get_selection_owner(self.clipboard)

    def clear_clipboard(self):
        """Leaves the clipboard without an owner, so the next owner is the one being measured."""
        request.SetSelectionOwner(display=self.d.display, window=X.NONE, selection=self.clipboard,
                                  time=X.CurrentTime)
        self.d.sync()


def dim_ratios(baseline, now):
    return [brightness(n) / max(1, brightness(b)) for b, n in zip(baseline, now)]


def dimmed(baseline, now, low=0.12, high=0.8, spread=0.12):
    """True when every sample point shows the same darkening of the baseline picture (what a
    capture overlay paints over its frozen picture), not a blank or partly drawn window."""
    ratios = dim_ratios(baseline, now)
    return all(low <= r <= high for r in ratios) and max(ratios) - min(ratios) <= spread


def same(baseline, now, tolerance=9):
    return all(abs(brightness(b) - brightness(n)) <= tolerance for b, n in zip(baseline, now))
