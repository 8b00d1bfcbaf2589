"""A stand-in file manager for the end-to-end tests: owns org.freedesktop.FileManager1 on the
session bus, prints "ready", then one line "show <uri>" per ShowItems call. Exits by itself after
--timeout seconds."""
import argparse
import sys

from gi.repository import Gio

from bus_stand_in import serve

NAME = "org.freedesktop.FileManager1"
XML = """<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg name="uris" type="as" direction="in"/><arg name="startup" type="s" direction="in"/></method>
    <method name="ShowFolders"><arg name="uris" type="as" direction="in"/><arg name="startup" type="s" direction="in"/></method>
  </interface>
</node>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def method_call(_bus, _sender, _path, _iface, method, params, invocation):
        invocation.return_value(None)
        if method == "ShowItems":
            for uri in params.unpack()[0]:
                print(f"show {uri}", flush=True)

    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/org/freedesktop/FileManager1", node.interfaces[0], method_call, None, None)
    return serve(bus, NAME, args.timeout)


if __name__ == "__main__":
    sys.exit(main())
