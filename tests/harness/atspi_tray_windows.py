"""The tray's popover and the usage panel as a screen reader user meets them, with a StatusNotifierItem host
(mock_sni_watcher.py on the session bus) that clicks the tray icon and its menu when asked:

- a click on the tray icon opens the popover: its heading "Rizovo", the usage ("Claude 사용량", "새로고침")
  and its two buttons; "Rizovo 열기" closes it and shows the main window;
- the tray menu's "사용량 보기" opens the usage panel: without a Claude login it shows why, with "다시 시도"
  and "웹에서 확인"; "새로고침" and "다시 시도" load again and it keeps its place; the keypad key bound to the
  panel (4) closes it and opens it again;
- the popover's "종료" quits rizovo: it leaves the accessibility bus (the test checks its exit status).

Keypad presses are asked of the test by printing "press N". Run by tst_AccessibilityAtspi; exits 0 when every
check holds, else 1 with the reason on standard error.
"""

import sys

import dbus
import pyatspi

import atspi_driver as at

WATCHER = "org.kde.StatusNotifierWatcher"
NO_LOGIN = "Claude Code 로그인 정보를 찾을 수 없어요. Claude Code에 로그인되어 있는지 확인해 주세요."


def tray_host():
    """The stand-in host's control interface, on the session bus rizovo uses."""
    bus = dbus.SessionBus()
    return dbus.Interface(bus.get_object(WATCHER, "/org/rizovo/mock"), "org.rizovo.MockControl")


def on_screen(node):
    """Whether `node` and every accessible above it up to its window are showing: Qt keeps the items of a
    hidden window marked as showing, and only the window itself as not."""
    while node is not None:
        if not at.has_state(node, pyatspi.STATE_SHOWING) and node.getRole() != pyatspi.ROLE_APPLICATION:
            return False
        if node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_DIALOG):
            return True
        node = node.parent
    return True


def showing(root, role, name):
    """The accessibles of this role and name that are on screen."""
    return [node for node in at.find_all(root, role, name) if on_screen(node)]


def one_showing(root, role, name, seconds=15):
    def lookup():
        found = showing(root, role, name)
        return found[0] if len(found) == 1 else None
    return at.wait_for(lookup, seconds, lambda: "one %s named %r on screen (found %s)" % (
        role, name, [at.describe(node) for node in at.find_all(root, role, name)]))


def ancestry(node):
    """For messages: the roles and states from `node` up to the application."""
    chain = []
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        chain.append("%s%s" % (at.role_name(node), "" if at.has_state(node, pyatspi.STATE_SHOWING) else "(hidden)"))
        node = node.parent
    return " < ".join(chain)


def wait_gone(root, role, name, seconds=15):
    at.wait_for(lambda: not showing(root, role, name), seconds, lambda: "%r to leave the screen (still: %s)" % (
        name, [ancestry(node) for node in showing(root, role, name)]))


def one_text(root, name, seconds=15):
    """A text on screen; Qt's bridge gives static texts the role "static" or "label"."""
    def lookup():
        found = showing(root, pyatspi.ROLE_STATIC, name) + showing(root, pyatspi.ROLE_LABEL, name)
        return found[0] if found else None
    return at.wait_for(lookup, seconds, "the text %r on screen" % name)


def wait_registered(host):
    at.wait_for(lambda: len(host.Items()) == 1, 30, "rizovo's tray item to register with the host")


def open_popover(app, host):
    host.Activate()
    return one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "Rizovo 열기")


def main():
    app = at.find_application("Rizovo", seconds=60)
    host = tray_host()
    wait_registered(host)
    labels = [str(label) for label in host.MenuLabels()]
    for label in ("Rizovo 열기", "사용량 보기", "종료"):
        if label not in labels:
            raise at.DriverError("the tray menu lacks %r: %r" % (label, labels))

    # ---- the popover: a click on the icon ----
    opener = open_popover(app, host)
    one_showing(app, pyatspi.ROLE_HEADING, "Rizovo")
    one_showing(app, pyatspi.ROLE_HEADING, "Claude 사용량")
    one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "새로고침")
    one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "종료")
    at.press(opener)
    wait_gone(app, pyatspi.ROLE_PUSH_BUTTON, "Rizovo 열기")
    one_showing(app, pyatspi.ROLE_PAGE_TAB, "적용 테스트", seconds=30)
    # Key presses run their actions on the devices screen (the test screen only lights its keys).
    at.press(one_showing(app, pyatspi.ROLE_PAGE_TAB, "기기 관리"))

    # ---- the usage panel: the tray menu's 사용량 보기 ----
    if not host.ClickMenu("사용량 보기"):
        raise at.DriverError("the host found no menu entry 사용량 보기")
    one_showing(app, pyatspi.ROLE_HEADING, "Claude 사용량")
    refresh = one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "새로고침")
    # No Claude login in this run: the panel says so and offers to try again or look on the web.
    retry = one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "다시 시도")
    one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "웹에서 확인")
    one_text(app, NO_LOGIN)
    at.press(refresh)
    retry = one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "다시 시도")
    at.press(retry)
    one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "다시 시도")

    # The keypad key bound to the panel closes it, and opens it again.
    print("press 4", flush=True)
    wait_gone(app, pyatspi.ROLE_PUSH_BUTTON, "새로고침")
    print("press 4", flush=True)
    one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "새로고침")
    print("press 4", flush=True)
    wait_gone(app, pyatspi.ROLE_PUSH_BUTTON, "새로고침")

    # ---- 종료 in the popover ----
    open_popover(app, host)
    at.press(one_showing(app, pyatspi.ROLE_PUSH_BUTTON, "종료"))
    desktop = pyatspi.Registry.getDesktop(0)

    def gone():
        at.refresh(desktop)
        return all(child.name != "Rizovo" for child in at.children(desktop))
    at.wait_for(gone, 30, "rizovo to leave the accessibility bus after 종료")
    print("tray windows: the popover's two buttons, the tray menu's usage panel with its failure buttons, "
          "the panel key, 종료 quits")


if __name__ == "__main__":
    try:
        main()
    except (at.DriverError, dbus.DBusException) as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
