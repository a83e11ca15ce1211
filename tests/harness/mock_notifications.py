#!/usr/bin/python3
"""A desktop notification service stand-in for tests: "org.freedesktop.Notifications" at
/org/freedesktop/Notifications on the bus in DBUS_SYSTEM_BUS_ADDRESS (a private bus; the code under test uses it
as its session bus), as the freedesktop Desktop Notifications specification 1.2 describes it: GetCapabilities,
Notify, CloseNotification, GetServerInformation and the signals ActionInvoked and NotificationClosed. Every notice
is recorded. Option --capabilities takes the comma-separated capabilities to report (default
"body,actions,body-markup").

The control interface (org.rizovo.MockControl at /org/rizovo/mock):
  Notices() -> as           each Notify call as one JSON object: id, app_name, replaces_id, app_icon, summary,
                            body, actions (list), hints (object), expire_timeout
  Clear()                   forgets the recorded notices
  InvokeAction(u, s)        emits ActionInvoked(id, key), as a click on the action does
  Close(u)                  emits NotificationClosed(id, 2), as the user dismissing it does

Prints "ready" once the name is owned. Run by /usr/bin/python3."""

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
CONTROL = "org.rizovo.MockControl"


def plain(value):
    """A dbus-python value as plain JSON data."""
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, capabilities):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.capabilities = capabilities
        self.notices = []
        self.next_id = 1

    @dbus.service.method(NOTIFICATIONS, out_signature="as")
    def GetCapabilities(self):
        return dbus.Array(self.capabilities, signature="s")

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        notice_id = int(replaces_id) if replaces_id else self.next_id
        if not replaces_id:
            self.next_id += 1
        self.notices.append({
            "id": notice_id, "app_name": str(app_name), "replaces_id": int(replaces_id), "app_icon": str(app_icon),
            "summary": str(summary), "body": str(body), "actions": plain(actions), "hints": plain(hints),
            "expire_timeout": int(expire_timeout),
        })
        return dbus.UInt32(notice_id)

    @dbus.service.method(NOTIFICATIONS, in_signature="u")
    def CloseNotification(self, notice_id):
        self.NotificationClosed(notice_id, dbus.UInt32(3))

    @dbus.service.method(NOTIFICATIONS, out_signature="ssss")
    def GetServerInformation(self):
        return ("mock-notifications", "rizovo", "1.0", "1.2")

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, notice_id, key):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, notice_id, reason):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, server):
        super().__init__(bus, "/org/rizovo/mock")
        self.server = server

    @dbus.service.method(CONTROL, out_signature="as")
    def Notices(self):
        return dbus.Array([json.dumps(n, ensure_ascii=False) for n in self.server.notices], signature="s")

    @dbus.service.method(CONTROL)
    def Clear(self):
        self.server.notices = []

    @dbus.service.method(CONTROL, in_signature="us")
    def InvokeAction(self, notice_id, key):
        self.server.ActionInvoked(dbus.UInt32(notice_id), key)

    @dbus.service.method(CONTROL, in_signature="u")
    def Close(self, notice_id):
        self.server.NotificationClosed(dbus.UInt32(notice_id), dbus.UInt32(2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--capabilities", default="body,actions,body-markup")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    server = Server(bus, [c for c in args.capabilities.split(",") if c])
    control = Control(bus, server)
    name = dbus.service.BusName(NOTIFICATIONS, bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, control


if __name__ == "__main__":
    sys.exit(main())
