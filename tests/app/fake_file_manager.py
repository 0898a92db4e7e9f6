#!/usr/bin/python3
"""A stand-in file manager on the session bus for the real-window tests: it owns
org.freedesktop.FileManager1 and writes the URIs of every ShowItems call, one line
each, to the file named by its argument. "ready" on stdout once the name is owned."""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    log = sys.argv[1]
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    loop = GLib.MainLoop()

    def called(connection, sender, path, interface, method, parameters, invocation):
        uris, _ = parameters.unpack()
        with open(log, "a") as out:
            for uri in uris:
                out.write(f"{method} {uri}\n")
        invocation.return_value(None)

    def acquired(connection, name):
        print("ready", flush=True)

    def bus_acquired(connection, name):
        connection.register_object("/org/freedesktop/FileManager1", info, called, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, acquired, lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
