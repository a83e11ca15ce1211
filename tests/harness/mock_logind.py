#!/usr/bin/python3
"""A logind stand-in for tests: "org.freedesktop.login1" with the Manager's PrepareForSleep signal on the bus in
DBUS_SYSTEM_BUS_ADDRESS, and a control interface (org.rizovo.MockControl at /org/rizovo/mock) whose
EmitPrepareForSleep(b) sends it. Prints "ready" once the name is owned. Run by /usr/bin/python3."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"
CONTROL = "org.rizovo.MockControl"


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, manager):
        super().__init__(bus, "/org/rizovo/mock")
        self.manager = manager

    @dbus.service.method(CONTROL, in_signature="b")
    def EmitPrepareForSleep(self, start):
        self.manager.PrepareForSleep(dbus.Boolean(start))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    manager = Manager(bus)
    control = Control(bus, manager)
    name = dbus.service.BusName("org.freedesktop.login1", bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, control


if __name__ == "__main__":
    sys.exit(main())
