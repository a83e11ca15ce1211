"""A keypad that advertises the keypad's name but is not the remembered one is offered on the devices tab and
connected only when the user presses its "이 키패드 연결": with the stand-in bluetoothd on the private system
bus (DBUS_SYSTEM_BUS_ADDRESS), a remembered keypad (C4:7A:00:00:00:01) that is away and a second one
(C4:7A:00:00:00:02) in range.

Run by tst_AccessibilityAtspi against the real rizovo; exits 0 when every check holds, else 1 with the
reason on standard error.
"""

import sys

import dbus
import pyatspi

import atspi_driver as at

UNKNOWN = "C4:7A:00:00:00:02"


def main():
    mock = dbus.Interface(dbus.SystemBus().get_object("org.bluez", "/org/rizovo/mock"), "org.rizovo.MockControl")
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, "기기 관리"))
    at.find(window, pyatspi.ROLE_HEADING, "연결된 기기 없음")
    at.find(window, pyatspi.ROLE_HEADING, "기억된 기기 1")

    mock.AddDevice({"address": UNKNOWN, "name": "VER32-Iviziz", "rssi": dbus.Int16(-60)})
    at.find(window, pyatspi.ROLE_HEADING, "새 키패드를 찾았어요", seconds=20)
    at.wait_for(lambda: at.find_all(window, None, UNKNOWN), 10, "the unknown keypad's address")
    button = at.find(window, pyatspi.ROLE_PUSH_BUTTON, "이 키패드 연결")
    connects = [call for call in mock.Calls() if call.startswith("Connect")]
    if connects:
        raise at.DriverError("connected without being asked: %r" % connects)

    at.press(button)
    at.wait_for(lambda: "Connect " + UNKNOWN in [str(call) for call in mock.Calls()], 10,
                lambda: "a Connect of %s (calls: %r)" % (UNKNOWN, [str(call) for call in mock.Calls()]))
    at.find(window, pyatspi.ROLE_PUSH_BUTTON, "다시 연결", seconds=20)
    at.wait_for(lambda: not at.find_all(window, pyatspi.ROLE_PUSH_BUTTON, "이 키패드 연결"), 10,
                "the offer to go away once connected")
    at.find(window, pyatspi.ROLE_HEADING, "기억된 기기 2")
    print("unknown keypad: offered with its address, connected only on its button, then remembered")


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
