#!/usr/bin/python3
"""A StatusNotifierItem host stand-in for tests: "org.kde.StatusNotifierWatcher" at /StatusNotifierWatcher on the
bus in DBUS_SYSTEM_BUS_ADDRESS (a private bus; the application under test uses it as its session bus). It reports
a registered host and records the items that register; an item whose bus name loses its owner is dropped, as
hosts do. The control interface (org.rizovo.MockControl at /org/rizovo/mock) acts as a tray host would:

  Items() -> as             the registered items, "BUSNAME/PATH"
  Registrations() -> i      how many RegisterStatusNotifierItem calls arrived
  Properties() -> a{sv}     the first item's properties as a host reads them (GetAll), with the tooltip split into
                            ToolTipTitle and ToolTipText and IconPixmap given as IconSizes ("WxH" per image, "bad"
                            for an image whose bytes do not match its size)
  Signals() -> as           the item signals received since the last ClearSignals, "Name arg arg" each
  ClearSignals()
  MenuLabels() -> as        the labels of the first item's menu entries (separators and hidden entries left out)
  ClickMenu(s) -> b         sends Event(id, "clicked") for the entry with that label; false when there is none
  Activate()                calls the item's Activate(0, 0), as a left click on the icon does
  ActivateAt(ii)            calls Activate(x, y)
  SecondaryActivateAt(ii)   calls SecondaryActivate(x, y), as a middle click does
  ContextMenuAt(ii)         calls ContextMenu(x, y), as a host without a menu of its own does on a right click

Prints "ready" once the name is owned. Run by /usr/bin/python3."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
CONTROL = "org.rizovo.MockControl"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"

# Written out because dbus-python leaves properties out of its own introspection data, and Qt reads
# IsStatusNotifierHostRegistered through an introspected interface.
WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []  # (bus name, object path)
        self.registrations = 0
        self.signals = []
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus",
                                "org.freedesktop.DBus", "/org/freedesktop/DBus")
        bus.add_signal_receiver(self.item_signal, dbus_interface=ITEM, member_keyword="member")

    def owner_changed(self, name, old_owner, new_owner):
        if not new_owner:
            self.items = [item for item in self.items if item[0] not in (name, old_owner)]

    def item_signal(self, *args, member=None):
        self.signals.append(" ".join([member] + [str(arg) for arg in args]))

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # The argument is a bus name (then the path is the default one) or an object path on the sender.
        self.registrations += 1
        if service.startswith("/"):
            entry = (sender, service)
        else:
            entry = (service, "/StatusNotifierItem")
        if entry not in self.items:
            self.items.append(entry)
        self.StatusNotifierItemRegistered("%s%s" % entry)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(["%s%s" % item for item in self.items], signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(INTROSPECTABLE, out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties() if interface == WATCHER else {}


class Control(dbus.service.Object):
    def __init__(self, bus, watcher):
        super().__init__(bus, "/org/rizovo/mock")
        self.bus = bus
        self.watcher = watcher

    def item(self):
        if not self.watcher.items:
            raise dbus.exceptions.DBusException("no item registered", name="org.rizovo.Error.NoItem")
        name, path = self.watcher.items[0]
        return self.bus.get_object(name, path, introspect=False)

    def entries(self):
        """(id, label) of the visible, non-separator entries of the first item's menu, in order."""
        item = self.item()
        name = self.watcher.items[0][0]
        menu_path = item.Get(ITEM, "Menu", dbus_interface=PROPERTIES)
        menu = self.bus.get_object(name, menu_path, introspect=False)
        menu.AboutToShow(dbus.Int32(0), dbus_interface=MENU)
        _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                   dbus_interface=MENU)
        found = []
        for child in layout[2]:
            entry_id, props = child[0], child[1]
            if props.get("type", "standard") == "separator" or not props.get("visible", True):
                continue
            found.append((int(entry_id), str(props.get("label", ""))))
        return found

    @dbus.service.method(CONTROL, out_signature="as")
    def Items(self):
        return dbus.Array(["%s%s" % item for item in self.watcher.items], signature="s")

    @dbus.service.method(CONTROL, out_signature="i")
    def Registrations(self):
        return self.watcher.registrations

    @dbus.service.method(CONTROL, out_signature="a{sv}")
    def Properties(self):
        values = self.item().GetAll(ITEM, dbus_interface=PROPERTIES)
        result = {}
        for name, value in values.items():
            if name == "ToolTip":
                result["ToolTipTitle"] = dbus.String(value[2])
                result["ToolTipText"] = dbus.String(value[3])
            elif name == "IconPixmap":
                sizes = []
                for width, height, pixels in value:
                    sizes.append("%dx%d" % (width, height) if len(pixels) == width * height * 4 else "bad")
                result["IconSizes"] = dbus.Array(sizes, signature="s")
            elif name.endswith("Pixmap"):
                continue
            else:
                result[str(name)] = value
        return result

    @dbus.service.method(CONTROL, out_signature="as")
    def Signals(self):
        return dbus.Array(self.watcher.signals, signature="s")

    @dbus.service.method(CONTROL)
    def ClearSignals(self):
        self.watcher.signals = []

    @dbus.service.method(CONTROL, out_signature="as")
    def MenuLabels(self):
        return dbus.Array([label for _, label in self.entries()], signature="s")

    @dbus.service.method(CONTROL, in_signature="s", out_signature="b")
    def ClickMenu(self, label):
        name = self.watcher.items[0][0] if self.watcher.items else None
        for entry_id, entry_label in self.entries():
            if entry_label == label:
                menu_path = self.item().Get(ITEM, "Menu", dbus_interface=PROPERTIES)
                menu = self.bus.get_object(name, menu_path, introspect=False)
                menu.Event(dbus.Int32(entry_id), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU)
                return True
        return False

    @dbus.service.method(CONTROL)
    def Activate(self):
        self.item().Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)

    @dbus.service.method(CONTROL, in_signature="ii")
    def ActivateAt(self, x, y):
        self.item().Activate(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM)

    @dbus.service.method(CONTROL, in_signature="ii")
    def SecondaryActivateAt(self, x, y):
        self.item().SecondaryActivate(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM)

    @dbus.service.method(CONTROL, in_signature="ii")
    def ContextMenuAt(self, x, y):
        self.item().ContextMenu(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    watcher = Watcher(bus)
    control = Control(bus, watcher)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, control


if __name__ == "__main__":
    sys.exit(main())
