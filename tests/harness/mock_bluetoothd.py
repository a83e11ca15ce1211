#!/usr/bin/python3
"""A bluetoothd stand-in for tests: BlueZ 5's D-Bus API (ObjectManager, Adapter1, Device1, GattService1,
GattCharacteristic1, GattDescriptor1) as "org.bluez" on the bus in DBUS_SYSTEM_BUS_ADDRESS, plus a control
interface (org.rizovo.MockControl at /org/rizovo/mock) through which a test moves a keypad into range, sends
notifications, drops links, switches the power and makes connects fail or hang.

Prints "ready" on standard output once the name is owned. Run by /usr/bin/python3 (Debian's python3-dbus).
"""

import argparse
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

OBJECT_MANAGER = "org.freedesktop.DBus.ObjectManager"
PROPERTIES = "org.freedesktop.DBus.Properties"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"
GATT_SERVICE = "org.bluez.GattService1"
GATT_CHARACTERISTIC = "org.bluez.GattCharacteristic1"
GATT_DESCRIPTOR = "org.bluez.GattDescriptor1"
CONTROL = "org.rizovo.MockControl"

NUS = "6e400001-b5a3-f393-e0a9-e50e24dcca9e"
NUS_RX = "6e400002-b5a3-f393-e0a9-e50e24dcca9e"
NUS_TX = "6e400003-b5a3-f393-e0a9-e50e24dcca9e"
BATTERY = "0000180f-0000-1000-8000-00805f9b34fb"
BATTERY_LEVEL = "00002a19-0000-1000-8000-00805f9b34fb"
CCCD = "00002902-0000-1000-8000-00805f9b34fb"


class BluezError(dbus.DBusException):
    def __init__(self, name, message):
        self._dbus_error_name = "org.bluez.Error." + name
        super().__init__(message)


def byte_array(data):
    return dbus.Array([dbus.Byte(b) for b in data], signature="y")


class Exported(dbus.service.Object):
    """An object with BlueZ-style properties that announces its changes."""

    def __init__(self, mock, path):
        super().__init__(mock.bus, path)
        self.mock = mock
        self.path = path
        self.props = {}

    def all_props(self):
        return dbus.Dictionary({iface: dbus.Dictionary(p, signature="sv") for iface, p in self.props.items()},
                               signature="sa{sv}")

    def update(self, iface, **changes):
        self.props[iface].update(changes)
        self.PropertiesChanged(iface, dbus.Dictionary(changes, signature="sv"), dbus.Array([], signature="s"))

    def invalidate(self, iface, name):
        if self.props[iface].pop(name, None) is not None:
            self.PropertiesChanged(iface, dbus.Dictionary({}, signature="sv"), dbus.Array([name], signature="s"))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        try:
            return self.props[iface][name]
        except KeyError:
            raise dbus.DBusException("No such property " + name,
                                     name="org.freedesktop.DBus.Error.InvalidArgs") from None

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return dbus.Dictionary(self.props.get(iface, {}), signature="sv")

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, iface, name, value):
        if iface == ADAPTER and name == "Powered":
            self.mock.set_powered(bool(value))
        elif iface == DEVICE and name == "Alias":
            self.update(DEVICE, Alias=dbus.String(value))
        else:
            raise dbus.DBusException("Read-only property", name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, iface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, mock):
        super().__init__(mock.bus, "/")
        self.mock = mock

    @dbus.service.method(OBJECT_MANAGER, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        self.mock.record("GetManagedObjects")
        return dbus.Dictionary({dbus.ObjectPath(p): o.all_props() for p, o in self.mock.objects.items()},
                               signature="oa{sa{sv}}")

    @dbus.service.signal(OBJECT_MANAGER, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OBJECT_MANAGER, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass


class Adapter(Exported):
    def __init__(self, mock, path, powered):
        super().__init__(mock, path)
        self.props[ADAPTER] = {
            "Address": dbus.String("00:1A:7D:DA:71:13"),
            "AddressType": dbus.String("public"),
            "Name": dbus.String("mock"),
            "Alias": dbus.String("mock"),
            "Powered": dbus.Boolean(powered),
            "PowerState": dbus.String("on" if powered else "off"),
            "Discoverable": dbus.Boolean(False),
            "Pairable": dbus.Boolean(True),
            "Discovering": dbus.Boolean(False),
            "UUIDs": dbus.Array([], signature="s"),
        }
        self.filter_uuids = []

    @dbus.service.method(ADAPTER, in_signature="a{sv}")
    def SetDiscoveryFilter(self, options):
        uuids = [str(u).lower() for u in options.get("UUIDs", [])]
        self.mock.record("SetDiscoveryFilter UUIDs=%s Transport=%s"
                         % (",".join(uuids), str(options.get("Transport", "auto"))))
        self.filter_uuids = uuids

    @dbus.service.method(ADAPTER)
    def StartDiscovery(self):
        self.mock.record("StartDiscovery")
        if not self.props[ADAPTER]["Powered"]:
            raise BluezError("NotReady", "Resource Not Ready")
        if not self.props[ADAPTER]["Discovering"]:
            self.update(ADAPTER, Discovering=dbus.Boolean(True))
        for peer in self.mock.peers.values():
            self.mock.advertise(peer)

    @dbus.service.method(ADAPTER)
    def StopDiscovery(self):
        self.mock.record("StopDiscovery")
        if not self.props[ADAPTER]["Discovering"]:
            raise BluezError("Failed", "No discovery started")
        self.update(ADAPTER, Discovering=dbus.Boolean(False))

    @dbus.service.method(ADAPTER, in_signature="o")
    def RemoveDevice(self, path):
        self.mock.record("RemoveDevice")
        for peer in self.mock.peers.values():
            if peer.device and peer.device.path == path:
                self.mock.forget_device(peer)
                return
        raise BluezError("DoesNotExist", "Does Not Exist")


class Peer:
    """A keypad in the mock's radio world; `device` is its Device1 object once BlueZ knows it."""

    def __init__(self, options):
        self.address = str(options["address"]).upper()
        self.name = str(options["name"]) if "name" in options else None
        self.alias = str(options["alias"]) if "alias" in options else None
        self.with_uuids = bool(options.get("uuids", True))
        self.advertising = bool(options.get("advertising", True))
        self.in_range = bool(options.get("inRange", True))
        self.connect_mode = str(options.get("connect", "ok"))
        self.rssi = int(options.get("rssi", -52))
        self.advertised_uuids = [NUS]
        self.device = None
        self.gatt = []
        self.pending_connect = None


class Device(Exported):
    def __init__(self, mock, peer, path, seen):
        super().__init__(mock, path)
        self.peer = peer
        p = {
            "Address": dbus.String(peer.address),
            "AddressType": dbus.String("random"),
            "Alias": dbus.String(peer.alias or peer.name or peer.address.replace(":", "-")),
            "Paired": dbus.Boolean(False),
            "Trusted": dbus.Boolean(False),
            "Blocked": dbus.Boolean(False),
            "LegacyPairing": dbus.Boolean(False),
            "Connected": dbus.Boolean(False),
            "ServicesResolved": dbus.Boolean(False),
            "Adapter": dbus.ObjectPath(mock.adapter.path),
        }
        if peer.name is not None:
            p["Name"] = dbus.String(peer.name)
        if seen:
            p["RSSI"] = dbus.Int16(peer.rssi)
            if peer.with_uuids:
                p["UUIDs"] = dbus.Array(peer.advertised_uuids, signature="s")
        self.props[DEVICE] = p

    @dbus.service.method(DEVICE, async_callbacks=("reply", "error"))
    def Connect(self, reply, error):
        peer = self.peer
        self.mock.record("Connect " + peer.address)
        if not self.mock.powered():
            error(BluezError("NotReady", "Resource Not Ready"))
            return
        if self.props[DEVICE]["Connected"]:
            reply()
            return
        if peer.pending_connect is not None:
            error(BluezError("InProgress", "In Progress"))
            return
        if peer.connect_mode == "fail":
            error(BluezError("Failed", "le-connection-abort-by-local"))
            return
        if peer.connect_mode == "refuse":
            error(BluezError("Failed", "le-connection-refused"))
            return
        if peer.connect_mode == "hang" or not peer.in_range:
            # An LE connect to a device that does not answer waits until it is cancelled.
            peer.pending_connect = (reply, error)
            return
        self.update(DEVICE, Connected=dbus.Boolean(True))
        reply()
        # Services are resolved a moment after the link is up, as BlueZ does after its GATT discovery.
        GLib.timeout_add(5, self.mock.resolve_services, peer)

    @dbus.service.signal(DEVICE, signature="ss")
    def Disconnected(self, reason, message):
        pass

    @dbus.service.method(DEVICE, async_callbacks=("reply", "error"))
    def Disconnect(self, reply, error):
        peer = self.peer
        self.mock.record("Disconnect " + peer.address)
        if peer.pending_connect is not None:
            _, connect_error = peer.pending_connect
            peer.pending_connect = None
            connect_error(BluezError("Failed", "Operation canceled"))
        self.mock.drop_link(peer)
        reply()


class Characteristic(Exported):
    def __init__(self, mock, path, service_path, uuid, flags):
        super().__init__(mock, path)
        self.props[GATT_CHARACTERISTIC] = {
            "UUID": dbus.String(uuid),
            "Service": dbus.ObjectPath(service_path),
            "Flags": dbus.Array(flags, signature="s"),
            "Value": byte_array(b""),
            "Notifying": dbus.Boolean(False),
        }

    @dbus.service.method(GATT_CHARACTERISTIC)
    def StartNotify(self):
        self.mock.record("StartNotify " + self.props[GATT_CHARACTERISTIC]["UUID"])
        if "notify" not in self.props[GATT_CHARACTERISTIC]["Flags"]:
            raise BluezError("NotSupported", "Operation is not supported")
        if not self.props[GATT_CHARACTERISTIC]["Notifying"]:
            self.update(GATT_CHARACTERISTIC, Notifying=dbus.Boolean(True))

    @dbus.service.method(GATT_CHARACTERISTIC)
    def StopNotify(self):
        self.mock.record("StopNotify " + self.props[GATT_CHARACTERISTIC]["UUID"])
        if self.props[GATT_CHARACTERISTIC]["Notifying"]:
            self.update(GATT_CHARACTERISTIC, Notifying=dbus.Boolean(False))

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, options):
        return self.props[GATT_CHARACTERISTIC]["Value"]

    @dbus.service.method(GATT_CHARACTERISTIC, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        self.mock.record("WriteValue " + self.props[GATT_CHARACTERISTIC]["UUID"])


class Control(dbus.service.Object):
    def __init__(self, mock):
        super().__init__(mock.bus, "/org/rizovo/mock")
        self.mock = mock

    @dbus.service.method(CONTROL, in_signature="a{sv}")
    def AddDevice(self, options):
        """Puts a keypad into radio range. Options: address (required), name, alias, uuids (b), advertising (b),
        inRange (b), known (b: BlueZ has its object already, as after an earlier connection), connect
        ("ok", "fail", "refuse" or "hang"), rssi (n)."""
        peer = Peer(options)
        self.mock.peers[peer.address] = peer
        if bool(options.get("known", False)):
            self.mock.export_device(peer, seen=False)
        self.mock.advertise(peer)

    @dbus.service.method(CONTROL, in_signature="s")
    def RemoveDevice(self, address):
        """The keypad leaves radio range and BlueZ forgets it."""
        peer = self.mock.peer(address)
        self.mock.forget_device(peer)
        del self.mock.peers[peer.address]

    @dbus.service.method(CONTROL, in_signature="ss")
    def SetConnectMode(self, address, mode):
        self.mock.peer(address).connect_mode = mode

    @dbus.service.method(CONTROL, in_signature="ssv")
    def SetDeviceProperty(self, address, name, value):
        peer = self.mock.peer(address)
        if peer.device is None:
            raise dbus.DBusException("Device not exported", name=CONTROL + ".Error")
        peer.device.update(DEVICE, **{name: value})

    @dbus.service.method(CONTROL, in_signature="say", out_signature="b")
    def Notify(self, address, value):
        return self.mock.notify(self.mock.peer(address), [value])

    @dbus.service.method(CONTROL, in_signature="say", out_signature="d")
    def NotifyTimed(self, address, value):
        """Like Notify; returns CLOCK_MONOTONIC in seconds just before the signal went out (negative if not
        notifying), so that a client on this machine can measure the delivery."""
        started = time.monotonic()
        return started if self.mock.notify(self.mock.peer(address), [value]) else -1.0

    @dbus.service.method(CONTROL, in_signature="saay", out_signature="b")
    def NotifyMany(self, address, values):
        return self.mock.notify(self.mock.peer(address), values)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="b")
    def DropLink(self, address):
        """The keypad ends the link (out of range, switched off)."""
        peer = self.mock.peer(address)
        was_connected = peer.device is not None and bool(peer.device.props[DEVICE]["Connected"])
        self.mock.drop_link(peer)
        return was_connected

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="b")
    def DropLinkWithReason(self, address, reason):
        """Like DropLink, announced first by Device1's Disconnected signal with `reason` (as BlueZ 5.64 and later
        do), e.g. "org.bluez.Reason.Timeout"."""
        peer = self.mock.peer(address)
        was_connected = peer.device is not None and bool(peer.device.props[DEVICE]["Connected"])
        if was_connected:
            peer.device.Disconnected(reason, "")
        self.mock.drop_link(peer)
        return was_connected

    @dbus.service.method(CONTROL, in_signature="b")
    def SetPowered(self, powered):
        self.mock.set_powered(powered)

    @dbus.service.method(CONTROL, in_signature="b")
    def SetAdapterPresent(self, present):
        self.mock.set_adapter_present(present)

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return dbus.Array(self.mock.calls, signature="s")

    @dbus.service.method(CONTROL)
    def ClearCalls(self):
        self.mock.calls = []


class Mock:
    def __init__(self, bus, args):
        self.bus = bus
        self.odd_paths = args.odd_paths
        self.objects = {}
        self.peers = {}
        self.calls = []
        self.root = Root(self)
        self.adapter = None
        self.control = Control(self)
        self.adapter_path = "/org/bluez/hci0"
        if not args.no_adapter:
            self.set_adapter_present(True, powered=not args.powered_off)

    def record(self, call):
        self.calls.append(call)

    def peer(self, address):
        try:
            return self.peers[str(address).upper()]
        except KeyError:
            raise dbus.DBusException("Unknown device " + address, name=CONTROL + ".Error") from None

    def powered(self):
        return self.adapter is not None and bool(self.adapter.props[ADAPTER]["Powered"])

    def discovering(self):
        return self.adapter is not None and bool(self.adapter.props[ADAPTER]["Discovering"])

    def add(self, obj):
        self.objects[obj.path] = obj
        self.root.InterfacesAdded(dbus.ObjectPath(obj.path), obj.all_props())

    def remove(self, obj):
        del self.objects[obj.path]
        self.root.InterfacesRemoved(dbus.ObjectPath(obj.path), dbus.Array(list(obj.props.keys()), signature="s"))
        obj.remove_from_connection()

    def device_path(self, peer):
        suffix = peer.address.replace(":", "_")
        return self.adapter.path + ("/k" + suffix.lower() if self.odd_paths else "/dev_" + suffix)

    def export_device(self, peer, seen):
        peer.device = Device(self, peer, self.device_path(peer), seen)
        self.add(peer.device)

    def advertise(self, peer):
        """While discovering, a keypad in range that advertises a wanted UUID is seen."""
        if not (self.discovering() and peer.in_range and peer.advertising):
            return
        wanted = self.adapter.filter_uuids
        if wanted and not set(wanted) & set(peer.advertised_uuids):
            return
        if peer.device is None:
            self.export_device(peer, seen=True)
            return
        changes = {"RSSI": dbus.Int16(peer.rssi)}
        if peer.with_uuids:
            changes["UUIDs"] = dbus.Array(peer.advertised_uuids, signature="s")
        peer.device.update(DEVICE, **changes)

    def resolve_services(self, peer):
        device = peer.device
        if device is None or not device.props[DEVICE]["Connected"] or peer.gatt:
            return False
        base = device.path
        # The keypad's UART service comes after a battery service whose level also notifies, and its RX
        # characteristic comes before TX, so a client has to pick by UUID.
        if self.odd_paths:
            layout = [(base + "/g/b", base + "/g/b/l", None), (base + "/g/u", base + "/g/u/rx", base + "/g/u/tx")]
        else:
            layout = [(base + "/service000a", base + "/service000a/char000b", None),
                      (base + "/service0010", base + "/service0010/char0011", base + "/service0010/char0013")]
        objects = []
        battery_path, level_path, _ = layout[0]
        objects.append(self.service(battery_path, device.path, BATTERY))
        objects.append(Characteristic(self, level_path, battery_path, BATTERY_LEVEL, ["read", "notify"]))
        uart_path, rx_path, tx_path = layout[1]
        objects.append(self.service(uart_path, device.path, NUS))
        objects.append(Characteristic(self, rx_path, uart_path, NUS_RX, ["write-without-response", "write"]))
        tx = Characteristic(self, tx_path, uart_path, NUS_TX, ["notify"])
        objects.append(tx)
        descriptor = Exported(self, tx_path + ("/d" if self.odd_paths else "/desc0015"))
        descriptor.props[GATT_DESCRIPTOR] = {"UUID": dbus.String(CCCD), "Characteristic": dbus.ObjectPath(tx_path),
                                             "Value": byte_array(b"")}
        objects.append(descriptor)
        for obj in objects:
            self.add(obj)
        peer.gatt = objects
        device.update(DEVICE, ServicesResolved=dbus.Boolean(True))
        return False

    def service(self, path, device_path, uuid):
        service = Exported(self, path)
        service.props[GATT_SERVICE] = {"UUID": dbus.String(uuid), "Device": dbus.ObjectPath(device_path),
                                       "Primary": dbus.Boolean(True)}
        return service

    def tx(self, peer):
        for obj in peer.gatt:
            props = obj.props.get(GATT_CHARACTERISTIC)
            if props is not None and props["UUID"] == NUS_TX:
                return obj
        return None

    def notify(self, peer, values):
        tx = self.tx(peer)
        if tx is None or not tx.props[GATT_CHARACTERISTIC]["Notifying"]:
            return False
        for value in values:
            # Sent even when the value repeats: each one is a notification.
            tx.update(GATT_CHARACTERISTIC, Value=byte_array(bytes(value)))
        return True

    def drop_link(self, peer):
        device = peer.device
        if peer.pending_connect is not None:
            _, connect_error = peer.pending_connect
            peer.pending_connect = None
            connect_error(BluezError("Failed", "le-connection-abort-by-remote"))
        if device is None or not device.props[DEVICE]["Connected"]:
            return
        if device.props[DEVICE]["ServicesResolved"]:
            device.update(DEVICE, ServicesResolved=dbus.Boolean(False))
        for obj in reversed(peer.gatt):
            self.remove(obj)
        peer.gatt = []
        device.update(DEVICE, Connected=dbus.Boolean(False))

    def forget_device(self, peer):
        self.drop_link(peer)
        if peer.device is not None:
            self.remove(peer.device)
            peer.device = None

    def set_powered(self, powered):
        if self.adapter is None or bool(self.adapter.props[ADAPTER]["Powered"]) == powered:
            return
        if not powered:
            self.adapter.update(ADAPTER, PowerState=dbus.String("on-disabling"))
            for peer in self.peers.values():
                self.drop_link(peer)
                if peer.device is not None:
                    peer.device.invalidate(DEVICE, "RSSI")
            if self.discovering():
                self.adapter.update(ADAPTER, Discovering=dbus.Boolean(False))
        self.adapter.update(ADAPTER, Powered=dbus.Boolean(powered), PowerState=dbus.String("on" if powered else "off"))

    def set_adapter_present(self, present, powered=True):
        if present and self.adapter is None:
            self.adapter = Adapter(self, self.adapter_path, powered)
            self.add(self.adapter)
        elif not present and self.adapter is not None:
            for peer in self.peers.values():
                self.forget_device(peer)
            self.remove(self.adapter)
            self.adapter = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-adapter", action="store_true", help="start without an adapter")
    parser.add_argument("--powered-off", action="store_true", help="start with the adapter switched off")
    parser.add_argument("--odd-paths", action="store_true",
                        help="object paths unlike BlueZ's, to prove that clients go by interface and UUID")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    mock = Mock(bus, args)
    name = dbus.service.BusName("org.bluez", bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, mock


if __name__ == "__main__":
    sys.exit(main())
