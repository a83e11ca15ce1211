"""The links and AI screens as a screen reader user meets them, on the real rizovo with the virtual keypad:

- links: keypad key 7 selects "키 7"; "웹페이지", an address with spaces around it, "키 7에 연결" -> the settings
  file holds the trimmed address for key 7;
- AI: "새 채팅" on key 3 is stored at once and its row is checked; a text macro with "입력한 뒤 Enter 키도
  누르기" on key 5 is stored with pressReturn true, and "연결 해제" removes it;
- the application chooser lists exactly the fixture's applications that the desktop would show, binding the
  stand-in to key 3 stores its entry's path, and pressing key 3 on a screen that runs actions launches it.

Keypad presses are asked of the test by printing "press N". Run by tst_AccessibilityAtspi; exits 0 when every
check holds, else 1 with the reason on standard error.
"""

import json
import os
import re
import sys

import pyatspi

import atspi_driver as at

CONFIG = os.environ["RIZOVO_APP_CONFIG"]
HOME = os.environ["RIZOVO_APP_HOME"]
STAND_IN_ENTRY = os.path.join(HOME, "apps", "applications", "org.example.StandIn.desktop")


def press_key(number):
    print("press %d" % number, flush=True)


def stored_bindings():
    """The bindings document in the settings file ({} before the first write)."""
    try:
        with open(CONFIG, encoding="utf-8") as settings:
            text = settings.read()
    except FileNotFoundError:
        return {}
    match = re.search(r'^KeyBindingStore\.bindings="?@ByteArray\((.*)\)"?$', text, re.MULTILINE)
    if not match:
        return {}
    raw = match.group(1)
    raw = re.sub(r'\\x([0-9a-fA-F]{1,4})', lambda m: chr(int(m.group(1), 16)), raw)
    raw = raw.replace('\\"', '"').replace('\\\\', '\\')
    return json.loads(raw)


def wait_for_binding(position, expected, seconds=10):
    def check():
        return stored_bindings().get(str(position)) == expected
    at.wait_for(check, seconds, lambda: "key %d stored as %r (settings: %r)"
                % (position, expected, stored_bindings()))


def checked(accessible):
    at.refresh(accessible)
    return at.has_state(accessible, pyatspi.STATE_CHECKED)


def open_tab(window, title):
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, title))
    at.find(window, pyatspi.ROLE_HEADING, title)


def links_web_page(window):
    open_tab(window, "단축키 연결")
    press_key(7)
    at.wait_for_state(at.find(window, pyatspi.ROLE_RADIO_BUTTON, "키 7"), pyatspi.STATE_CHECKED)
    web = at.find(window, pyatspi.ROLE_RADIO_BUTTON, "웹페이지")
    at.press(web)
    at.wait_for_state(web, pyatspi.STATE_CHECKED)
    field = at.find(window, pyatspi.ROLE_TEXT, "웹페이지 주소")
    at.type_into(field, "  example.com/docs  ")
    connect = at.find(window, pyatspi.ROLE_PUSH_BUTTON, "키 7에 연결")
    at.wait_for_state(connect, pyatspi.STATE_ENABLED)
    at.press(connect)
    wait_for_binding(7, {"link": {"_0": {"openURL": {"_0": "example.com/docs"}}}})
    print("links: key 7 bound to the trimmed address")


def ai_deck_and_macro(window):
    open_tab(window, "AI 기능 연결")
    at.press(at.find(window, pyatspi.ROLE_RADIO_BUTTON, "키 3"))
    row = at.find(window, pyatspi.ROLE_LIST_ITEM, "새 채팅")
    at.press(row)
    wait_for_binding(3, {"rura": {"_0": "newChat"}})
    at.wait_for(lambda: checked(row), 10, lambda: "%s to be checked" % at.describe(row))
    at.find(window, pyatspi.ROLE_LABEL, "AI 기능")
    print("AI: key 3 bound to 새 채팅 at once, its row checked")

    macro = at.find(window, pyatspi.ROLE_RADIO_BUTTON, "매크로")
    at.press(macro)
    at.wait_for_state(macro, pyatspi.STATE_CHECKED)
    key = at.find(window, pyatspi.ROLE_RADIO_BUTTON, "키 5")
    at.press(key)
    at.find(window, pyatspi.ROLE_HEADING, "키 5에 연결할 매크로")
    at.type_into(at.find(window, pyatspi.ROLE_TEXT, "입력할 텍스트"), "Hello Rizovo")
    enter = at.find(window, pyatspi.ROLE_CHECK_BOX, "입력한 뒤 Enter 키도 누르기")
    at.press(enter)
    at.wait_for_state(enter, pyatspi.STATE_CHECKED)
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "이 키에 연결"))
    wait_for_binding(5, {"macro": {"_0": {"typeText": {"_0": "Hello Rizovo", "pressReturn": True}}}})
    removes = at.wait_for(lambda: at.find_all(window, pyatspi.ROLE_PUSH_BUTTON, "연결 해제"), 10, "연결 해제")
    at.press(removes[-1])
    wait_for_binding(5, None)
    print("AI: a text macro with Enter stored on key 5, then removed")


def application_chooser(window):
    open_tab(window, "단축키 연결")
    at.press(at.find(window, pyatspi.ROLE_RADIO_BUTTON, "키 3"))
    at.press(at.find(window, pyatspi.ROLE_RADIO_BUTTON, "앱"))
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "앱 선택…"))
    app = window.getApplication() if hasattr(window, "getApplication") else None
    root = app or window
    dialog = at.find(root, pyatspi.ROLE_DIALOG, "키에 연결할 앱을 선택하세요")
    listing = at.find(dialog, pyatspi.ROLE_LIST, "키에 연결할 앱을 선택하세요")
    expected = ["대역 프로그램", "Another App"]

    def rows():
        names = [item.name for item in at.find_all(listing, pyatspi.ROLE_LIST_ITEM)]
        return names if names == expected else None
    at.wait_for(rows, 15, lambda: "the chooser to list %r, it lists %r"
                % (expected, [item.name for item in at.find_all(listing, pyatspi.ROLE_LIST_ITEM)]))
    stand_in = at.find(listing, pyatspi.ROLE_LIST_ITEM, "대역 프로그램")
    at.press(stand_in)
    at.wait_for_state(stand_in, pyatspi.STATE_SELECTED)
    at.press(at.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "선택"))
    at.find(window, pyatspi.ROLE_LABEL, "대역 프로그램")
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "키 3에 연결"))
    wait_for_binding(3, {"link": {"_0": {"openApp": {"path": STAND_IN_ENTRY}}}})
    print("chooser: lists %r, the stand-in bound to key 3 by its entry's path" % expected)

    # On the devices screen a key press runs its action.
    open_tab(window, "기기 관리")
    launched = os.path.join(HOME, "launched")
    press_key(3)

    def ran():
        try:
            with open(launched, encoding="utf-8") as record:
                return record.read().split()
        except FileNotFoundError:
            return None
    arguments = at.wait_for(ran, 15, "the stand-in to be launched by key 3")
    if arguments != ["--from-rizovo"]:
        raise at.DriverError("the stand-in ran with %r, expected its entry's arguments" % arguments)
    print("launch: key 3 started the stand-in through its desktop entry")


def main():
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)
    links_web_page(window)
    ai_deck_and_macro(window)
    application_chooser(window)


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
