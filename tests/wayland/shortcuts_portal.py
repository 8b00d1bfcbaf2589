#!/usr/bin/python3
"""A stand-in desktop portal with only the GlobalShortcuts interface, for tests on a private
session bus (the real one needs KDE or GNOME). Owns org.freedesktop.portal.Desktop, prints
"ready", answers CreateSession and BindShortcuts through Request.Response and records every
call. A control interface (org.vorlek.test.StandIn, same object) lets the test read the calls,
change the answers, drop the GlobalShortcuts interface and send Activated/Deactivated."""
import argparse
import json
import sys
from pathlib import Path

from gi.repository import Gio, GLib

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from bus_stand_in import serve  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS_XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
CONTROL_XML = """<node>
  <interface name="org.vorlek.test.StandIn">
    <method name="Calls"><arg type="s" direction="out"/></method>
    <method name="Configure"><arg name="bind_code" type="u" direction="in"/>
      <arg name="unbound" type="as" direction="in"/><arg name="with_shortcuts" type="b" direction="in"/></method>
    <method name="Press"><arg name="id" type="s" direction="in"/></method>
  </interface>
</node>"""
SESSION_XML = """<node>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>"""


def object_path_part(sender):
    return sender[1:].replace(".", "_")


class StandIn:
    def __init__(self, bus):
        self.bus = bus
        self.calls = []
        self.bind_code = 0
        self.unbound = []
        self.shortcuts_id = None
        self.sessions = {}  # handle -> (sender, registration id)
        node = Gio.DBusNodeInfo.new_for_xml(CONTROL_XML)
        bus.register_object(PATH, node.interfaces[0], self.control_call, None, None)
        self.set_shortcuts(True)

    def set_shortcuts(self, present):
        if present and self.shortcuts_id is None:
            node = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS_XML)
            self.shortcuts_id = self.bus.register_object(PATH, node.interfaces[0], self.shortcuts_call,
                                                         lambda *_: GLib.Variant("u", 1), None)
        elif not present and self.shortcuts_id is not None:
            self.bus.unregister_object(self.shortcuts_id)
            self.shortcuts_id = None

    def respond(self, sender, token, code, results):
        handle = f"{PATH}/request/{object_path_part(sender)}/{token}"

        def emit():
            self.bus.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                                 GLib.Variant("(ua{sv})", (code, results)))
            return False
        GLib.idle_add(emit)
        return handle

    def shortcuts_call(self, _bus, sender, _path, _iface, method, params, invocation):
        if method == "CreateSession":
            (options,) = params.unpack()
            self.calls.append({"method": method, "options": options})
            session = f"{PATH}/session/{object_path_part(sender)}/{options['session_handle_token']}"
            node = Gio.DBusNodeInfo.new_for_xml(SESSION_XML)
            reg = self.bus.register_object(session, node.interfaces[0],
                                           lambda *a: self.session_call(session, *a), None, None)
            self.sessions[session] = (sender, reg)
            handle = self.respond(sender, options["handle_token"], 0,
                                  {"session_handle": GLib.Variant("s", session)})
            invocation.return_value(GLib.Variant("(o)", (handle,)))
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = params.unpack()
            self.calls.append({"method": method, "session": session, "shortcuts": shortcuts, "parent": parent})
            bound = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                            "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                     for sid, props in shortcuts if sid not in self.unbound]
            results = {"shortcuts": GLib.Variant("a(sa{sv})", bound)} if self.bind_code == 0 else {}
            handle = self.respond(sender, options["handle_token"], self.bind_code, results)
            invocation.return_value(GLib.Variant("(o)", (handle,)))

    def session_call(self, session, _bus, _sender, _path, _iface, method, _params, invocation):
        self.calls.append({"method": "Session." + method, "session": session})
        invocation.return_value(None)
        sender, reg = self.sessions.pop(session, (None, None))
        if reg is not None:
            self.bus.unregister_object(reg)

    def control_call(self, _bus, _sender, _path, _iface, method, params, invocation):
        if method == "Calls":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.calls),)))
            self.calls = []
        elif method == "Configure":
            self.bind_code, self.unbound, present = params.unpack()
            self.set_shortcuts(present)
            invocation.return_value(None)
        elif method == "Press":
            (sid,) = params.unpack()
            for session, (sender, _reg) in self.sessions.items():
                for signal in ("Activated", "Deactivated"):
                    self.bus.emit_signal(sender, PATH, "org.freedesktop.portal.GlobalShortcuts", signal,
                                         GLib.Variant("(osta{sv})", (session, sid, 1, {})))
            invocation.return_value(None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    StandIn(bus)
    return serve(bus, NAME, args.timeout)


if __name__ == "__main__":
    sys.exit(main())
