"""Reads the program's pages the way assistive technology does: WebKitGTK publishes each page's
accessibility tree over AT-SPI (the session bus starts the accessibility bus on demand). Tests use
it to see texts, states and the on-screen places of controls, and click them with real X input."""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from conftest import wait_until  # noqa: E402


class Node:
    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def role(self):
        return self.accessible.get_role_name()

    @property
    def name(self):
        return self.accessible.get_name() or ""

    @property
    def text(self):
        if "Text" not in self.accessible.get_interfaces():
            return ""
        return Atspi.Text.get_text(self.accessible, 0, Atspi.Text.get_character_count(self.accessible))

    def has_state(self, state):
        return self.accessible.get_state_set().contains(state)

    @property
    def checked(self):
        return self.has_state(Atspi.StateType.CHECKED)

    def children(self):
        for i in range(self.accessible.get_child_count()):
            child = self.accessible.get_child_at_index(i)
            if child is not None:
                yield Node(child)

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def centre(self):
        """The middle of the control on the screen, in X root coordinates."""
        box = self.accessible.get_extents(Atspi.CoordType.SCREEN)
        return box.x + box.width // 2, box.y + box.height // 2

    def __repr__(self):
        return f"<{self.role} {self.name!r} {self.text!r}>"


class PageReader:
    """One program's windows, found by its process id."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()  # the list of applications is cached too, and ours may be new
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    # Without a main loop here, cached values would go stale: ask afresh.
                    app.clear_cache()
                    return Node(app)
            except gi.repository.GLib.Error:
                continue  # an application that has just gone
        return None

    def window(self, title):
        app = self.application()
        if app is None:
            return None
        for frame in app.children():
            if frame.name == title:
                return frame
        return None

    def find(self, title, predicate):
        """Nodes of the window titled `title` for which predicate(node) holds (a dead node counts
        as no match: pages change while they are read)."""
        frame = self.window(title)
        found = []
        if frame is None:
            return found
        try:
            for node in frame.walk():
                try:
                    if predicate(node):
                        found.append(node)
                except gi.repository.GLib.Error:
                    continue
        except gi.repository.GLib.Error:
            pass
        return found

    def wait_for(self, title, predicate, what, timeout=15):
        return wait_until(lambda: self.find(title, predicate), timeout=timeout, what=what)[0]

    def texts(self, title):
        return [n.text for n in self.find(title, lambda n: n.text)]


def click(desktop, node):
    """A real click in the middle of the control."""
    x, y = node.centre()
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1", check=True)


def named(role, name):
    return lambda node: node.role == role and node.name == name


def showing_text(text):
    return lambda node: text in node.text
