#!/usr/bin/python3
"""A stand-in for the desktop portal's RemoteDesktop interface, for tests: "org.freedesktop.portal.Desktop" on
the bus in DBUS_SYSTEM_BUS_ADDRESS (a private bus), with CreateSession, SelectDevices, Start and
NotifyKeyboardKeysym at /org/freedesktop/portal/desktop, each request answered by a Response signal of its
request object as the real portal does, and sessions that can be closed from either side.

Control interface org.rizovo.MockControl at /org/rizovo/mock:
  SetVersion(u), SetDeviceTypes(u)  what the portal's properties say
  SetConsent(u)                    the answer of the permission dialog at Start: 0 allowed, 1 refused
  HoldStart(b)                     keep the answer to Start back until HoldStart(false)
  CloseSessions()                  the desktop ends every session (Session.Closed)
  Log() -> as                      what happened, one line each: "CreateSession", "SelectDevices types=1
                                   persist=2 restore=TOKEN", "Start dialog" or "Start restored",
                                   "key 0x61 down", ...; ClearLog()
  LastStartRequest() -> s          the request object of the latest Start
Restore tokens are "token-N", single-use, as the real portal hands them out (version 2 only).
Prints "ready" once the name is owned. Run by /usr/bin/python3."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

REMOTE = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPS = "org.freedesktop.DBus.Properties"
CONTROL = "org.rizovo.MockControl"
ROOT = "/org/freedesktop/portal/desktop"


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    def answer(self, response, results):
        self.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
        self.remove_from_connection()
        return False


class Session(dbus.service.Object):
    def __init__(self, portal, path, owner):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.owner = owner
        self.started = False
        self.restore = ""

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.log.append("Close")
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.version = 2
        self.device_types = 7
        self.consent = 0
        self.hold_start = False
        self.held = []
        self.log = []
        self.sessions = {}
        self.valid_tokens = set()
        self.token_counter = 0
        self.session_counter = 0
        self.last_start_path = ""

    # Properties
    def properties(self):
        return {"version": dbus.UInt32(self.version), "AvailableDeviceTypes": dbus.UInt32(self.device_types)}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != REMOTE:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary(self.properties(), signature="sv")

    def request(self, sender, options):
        path = "%s/request/%s/%s" % (ROOT, sender_part(sender), options.get("handle_token", "t"))
        return Request(self.bus, path), path

    def session_of(self, handle, sender):
        session = self.sessions.get(str(handle))
        if session is None or session.owner != sender:
            raise dbus.exceptions.DBusException("no such session", name="org.freedesktop.portal.Error.NotFound")
        return session

    @dbus.service.method(REMOTE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.log.append("CreateSession")
        request, path = self.request(sender, options)
        self.session_counter += 1
        spath = "%s/session/%s/%s" % (ROOT, sender_part(sender), options.get("session_handle_token", "s%d" % self.session_counter))
        self.sessions[spath] = Session(self, spath, sender)
        GLib.idle_add(request.answer, 0, {"session_handle": dbus.String(spath)})
        return dbus.ObjectPath(path)

    @dbus.service.method(REMOTE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, handle, options, sender=None):
        session = self.session_of(handle, sender)
        line = "SelectDevices types=%d" % int(options.get("types", 0))
        if "persist_mode" in options:
            line += " persist=%d" % int(options["persist_mode"])
        if "restore_token" in options:
            line += " restore=%s" % options["restore_token"]
            session.restore = str(options["restore_token"])
        self.log.append(line)
        request, path = self.request(sender, options)
        GLib.idle_add(request.answer, 0, {})
        return dbus.ObjectPath(path)

    @dbus.service.method(REMOTE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, handle, parent, options, sender=None):
        session = self.session_of(handle, sender)
        restored = session.restore in self.valid_tokens
        self.valid_tokens.discard(session.restore)
        self.log.append("Start restored" if restored else "Start dialog")
        request, path = self.request(sender, options)
        self.last_start_path = path
        if not restored and self.consent != 0:
            results = {}
            response = self.consent
        else:
            session.started = True
            results = {"devices": dbus.UInt32(1)}
            if self.version >= 2:
                self.token_counter += 1
                token = "token-%d" % self.token_counter
                self.valid_tokens.add(token)
                results["restore_token"] = dbus.String(token)
            response = 0
        if self.hold_start:
            self.held.append((request, response, results))
        else:
            GLib.idle_add(request.answer, response, results)
        return dbus.ObjectPath(path)

    @dbus.service.method(REMOTE, in_signature="oa{sv}iu", out_signature="", sender_keyword="sender")
    def NotifyKeyboardKeysym(self, handle, options, keysym, state, sender=None):
        session = self.session_of(handle, sender)
        if not session.started:
            raise dbus.exceptions.DBusException("not started", name="org.freedesktop.portal.Error.Failed")
        self.log.append("key 0x%x %s" % (int(keysym), "down" if state else "up"))


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/org/rizovo/mock")
        self.portal = portal

    @dbus.service.method(CONTROL, in_signature="u")
    def SetVersion(self, version):
        self.portal.version = int(version)

    @dbus.service.method(CONTROL, in_signature="u")
    def SetDeviceTypes(self, types):
        self.portal.device_types = int(types)

    @dbus.service.method(CONTROL, in_signature="u")
    def SetConsent(self, answer):
        self.portal.consent = int(answer)

    @dbus.service.method(CONTROL, in_signature="b")
    def HoldStart(self, hold):
        self.portal.hold_start = bool(hold)
        if not hold:
            for request, response, results in self.portal.held:
                GLib.idle_add(request.answer, response, results)
            self.portal.held = []

    @dbus.service.method(CONTROL, in_signature="")
    def CloseSessions(self):
        for path, session in list(self.portal.sessions.items()):
            session.Closed(dbus.Dictionary({}, signature="sv"))
            session.remove_from_connection()
        self.portal.sessions.clear()

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Log(self):
        return dbus.Array(self.portal.log, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def LastStartRequest(self):
        return self.portal.last_start_path

    @dbus.service.method(CONTROL, in_signature="")
    def ClearLog(self):
        self.portal.log = []


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    portal = Portal(bus)
    control = Control(bus, portal)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, control


if __name__ == "__main__":
    sys.exit(main())
