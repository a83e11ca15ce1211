#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, for tests: "org.freedesktop.portal.Desktop" with
org.freedesktop.portal.FileChooser.OpenFile at /org/freedesktop/portal/desktop on the bus in
DBUS_SYSTEM_BUS_ADDRESS (the tests' private bus; the code under test uses it as its session bus). Each request
gets its object at the path the portal documents (.../request/SENDER/TOKEN) and is answered with the
org.freedesktop.portal.Request.Response signal sent from there. Prints "ready" once the name is owned.
Run by /usr/bin/python3.

Options: --mode MODE and --uri URI (repeatable) set the starting mode and answer.
Control interface org.rizovo.MockControl at /org/rizovo/mock (same bus name):
  SetMode(s)      "answer": answer each request as soon as the call has returned (default);
                  "wait": answer only when Answer() is called; "error": OpenFile fails with an error;
                  "silent": OpenFile never returns
  SetAnswer(u, as) the response code (0 chosen, 1 cancelled, 2 other) and the URIs of the answer
  Answer() -> b    answers the oldest waiting request
  Calls() -> as    one JSON object per OpenFile call: parent, title, options
"""

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
FILE_CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"
CONTROL = "org.rizovo.MockControl"


def plain(value):
    """D-Bus values as JSON-friendly Python values."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(value).decode("utf-8", "replace")
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return str(value)


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path
        self.closed = False

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST)
    def Close(self):
        self.closed = True


class Portal(dbus.service.Object):
    def __init__(self, bus, mode, uris):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.mode = mode
        self.response = 0
        self.uris = uris
        self.calls = []
        self.waiting = []

    def answer(self, request):
        if request.closed:
            return False
        results = {"uris": dbus.Array(self.uris, signature="s")} if self.response == 0 else {}
        request.Response(dbus.UInt32(self.response), dbus.Dictionary(results, signature="sv"))
        request.remove_from_connection()
        return False

    @dbus.service.method(FILE_CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender=None, reply=None, error=None):
        self.calls.append({"parent": str(parent), "title": str(title), "options": plain(options)})
        if self.mode == "error":
            error(dbus.exceptions.DBusException("no file chooser here",
                                                name="org.freedesktop.portal.Error.Failed"))
            return
        if self.mode == "silent":
            return
        token = str(options.get("handle_token", "t%d" % len(self.calls)))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        reply(dbus.ObjectPath(path))
        if self.mode == "wait":
            self.waiting.append(request)
        else:
            GLib.idle_add(self.answer, request)


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/org/rizovo/mock")
        self.portal = portal

    @dbus.service.method(CONTROL, in_signature="s")
    def SetMode(self, mode):
        self.portal.mode = str(mode)

    @dbus.service.method(CONTROL, in_signature="uas")
    def SetAnswer(self, response, uris):
        self.portal.response = int(response)
        self.portal.uris = [str(u) for u in uris]

    @dbus.service.method(CONTROL, out_signature="b")
    def Answer(self):
        if not self.portal.waiting:
            return False
        self.portal.answer(self.portal.waiting.pop(0))
        return True

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return [json.dumps(call, ensure_ascii=False) for call in self.portal.calls]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="answer")
    parser.add_argument("--uri", action="append", default=[])
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    portal = Portal(bus, args.mode, args.uri)
    control = Control(bus, portal)
    name = dbus.service.BusName(PORTAL, bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, control


if __name__ == "__main__":
    sys.exit(main())
