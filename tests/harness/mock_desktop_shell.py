#!/usr/bin/python3
"""A stand-in for the display and screen-saver services of GNOME and KDE Plasma, for tests, on the bus in
DBUS_SYSTEM_BUS_ADDRESS (the tests' private bus; the code under test uses it as its session bus). It records
every call it receives. Prints "ready" once its names are owned. Run by /usr/bin/python3.

--desktop gnome: org.gnome.Mutter.DisplayConfig at /org/gnome/Mutter/DisplayConfig (GetCurrentState with two
  monitors, DP-1 and HDMI-1, side by side; ApplyMonitorsConfig, which takes the new layout and signals
  MonitorsChanged; the property PowerSaveMode through org.freedesktop.DBus.Properties.Set) and
  org.gnome.ScreenSaver at /org/gnome/ScreenSaver (SetActive).
--desktop kde: org.kde.kglobalaccel at /component/org_kde_powerdevil (org.kde.kglobalaccel.Component
  .invokeShortcut) and org.freedesktop.ScreenSaver at /org/freedesktop/ScreenSaver (SetActive).
Control interface org.rizovo.MockControl at /org/rizovo/mock on the name org.rizovo.MockDesktop:
  Calls() -> as   one line per call received: "SERVICE.METHOD ARGS-AS-JSON", in order
"""

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

CONTROL = "org.rizovo.MockControl"
MUTTER = "org.gnome.Mutter.DisplayConfig"
PROPERTIES = "org.freedesktop.DBus.Properties"

CALLS = []


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte, dbus.Int16, dbus.UInt16)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def record(name, *args):
    CALLS.append("%s %s" % (name, json.dumps([plain(a) for a in args], ensure_ascii=False)))


def mode(mode_id, width, height, current, preferred):
    props = {}
    if current:
        props["is-current"] = dbus.Boolean(True, variant_level=1)
    if preferred:
        props["is-preferred"] = dbus.Boolean(True, variant_level=1)
    return dbus.Struct((mode_id, dbus.Int32(width), dbus.Int32(height), dbus.Double(60.0), dbus.Double(1.0),
                        dbus.Array([dbus.Double(1.0)], signature="d"), dbus.Dictionary(props, signature="sv")),
                       signature="siiddada{sv}")


class DisplayConfig(dbus.service.Object):
    """Two monitors: DP-1 (1920x1080 and 1280x720) and HDMI-1 (1280x720 and 1024x768)."""

    MODES = {
        "DP-1": [("1920x1080@60", 1920, 1080), ("1280x720@60", 1280, 720)],
        "HDMI-1": [("1280x720@60", 1280, 720), ("1024x768@60", 1024, 768)],
    }

    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/Mutter/DisplayConfig")
        self.serial = 1
        # logical monitors: (x, y, primary, [(connector, mode id)])
        self.layout = [(0, 0, True, [("DP-1", "1920x1080@60")]), (1920, 0, False, [("HDMI-1", "1280x720@60")])]

    def current_mode(self, connector):
        for _, _, _, monitors in self.layout:
            for c, m in monitors:
                if c == connector:
                    return m
        return None

    @dbus.service.method(MUTTER, out_signature="ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}")
    def GetCurrentState(self):
        record(MUTTER + ".GetCurrentState")
        monitors = []
        for connector, modes in self.MODES.items():
            current = self.current_mode(connector)
            monitors.append(dbus.Struct(
                (dbus.Struct((connector, "Vendor", "Product", "0"), signature="ssss"),
                 dbus.Array([mode(i, w, h, i == current, n == 0) for n, (i, w, h) in enumerate(modes)],
                            signature="(siiddada{sv})"),
                 dbus.Dictionary({}, signature="sv")), signature="(ssss)a(siiddada{sv})a{sv}"))
        logical = []
        for x, y, primary, members in self.layout:
            logical.append(dbus.Struct(
                (dbus.Int32(x), dbus.Int32(y), dbus.Double(1.0), dbus.UInt32(0), dbus.Boolean(primary),
                 dbus.Array([dbus.Struct((c, "Vendor", "Product", "0"), signature="ssss") for c, _ in members],
                            signature="(ssss)"),
                 dbus.Dictionary({}, signature="sv")), signature="iiduba(ssss)a{sv}"))
        return (dbus.UInt32(self.serial), dbus.Array(monitors, signature="((ssss)a(siiddada{sv})a{sv})"),
                dbus.Array(logical, signature="(iiduba(ssss)a{sv})"),
                dbus.Dictionary({"layout-mode": dbus.UInt32(1, variant_level=1)}, signature="sv"))

    @dbus.service.method(MUTTER, in_signature="uua(iiduba(ssa{sv}))a{sv}")
    def ApplyMonitorsConfig(self, serial, method, logical_monitors, properties):
        record(MUTTER + ".ApplyMonitorsConfig", serial, method, logical_monitors, properties)
        if int(serial) != self.serial:
            raise dbus.exceptions.DBusException("stale serial", name="org.freedesktop.DBus.Error.AccessDenied")
        self.layout = [(int(x), int(y), bool(primary), [(str(c), str(m)) for c, m, _ in monitors])
                       for x, y, _, _, primary, monitors in logical_monitors]
        self.serial += 1
        GLib.idle_add(self.changed)

    def changed(self):
        self.MonitorsChanged()
        return False

    @dbus.service.signal(MUTTER)
    def MonitorsChanged(self):
        pass

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        record(PROPERTIES + ".Set", interface, name, value)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "PowerSaveMode":
            return dbus.Int32(0)
        raise dbus.exceptions.DBusException("no property", name="org.freedesktop.DBus.Error.UnknownProperty")


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, path, interface):
        super().__init__(bus, path)
        self.interface = interface

    def set_active(self, active):
        record(self.interface + ".SetActive", active)
        return True


class GnomeScreenSaver(ScreenSaver):
    @dbus.service.method("org.gnome.ScreenSaver", in_signature="b", out_signature="b")
    def SetActive(self, active):
        return self.set_active(active)


class FreedesktopScreenSaver(ScreenSaver):
    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="b", out_signature="b")
    def SetActive(self, active):
        return self.set_active(active)


class PowerDevilShortcuts(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/component/org_kde_powerdevil")

    @dbus.service.method("org.kde.kglobalaccel.Component", in_signature="s")
    def invokeShortcut(self, name):
        record("org.kde.kglobalaccel.Component.invokeShortcut", name)


class Control(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/rizovo/mock")

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return CALLS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop", choices=["gnome", "kde"], required=True)
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    names = []
    objects = [Control(bus)]
    if args.desktop == "gnome":
        objects += [DisplayConfig(bus), GnomeScreenSaver(bus, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver")]
        names += [MUTTER, "org.gnome.ScreenSaver"]
    else:
        objects += [PowerDevilShortcuts(bus),
                    FreedesktopScreenSaver(bus, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver")]
        names += ["org.kde.kglobalaccel", "org.freedesktop.ScreenSaver"]
    owned = [dbus.service.BusName(name, bus, do_not_queue=True) for name in names]
    # Owned last: the test waits for this name, and then every service is there.
    owned.append(dbus.service.BusName("org.rizovo.MockDesktop", bus, do_not_queue=True))
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
