"""The keycap matching, devices and settings screens as a screen reader user meets them, with the virtual
keypad (a press is asked of the test by printing "press N"): "순서대로 매칭 시작", then sixteen presses of raw
numbers in a shuffled order → the settings file (RIZOVO_APP_CONFIG) holds that key map; the devices tab shows the
virtual keypad connected with its press count, and its name field behind "이름 변경"; the profile name typed
into "이름" is stored; the reset dialog's "모두 지우기" empties the bindings and
keeps the key map.

Run by tst_AccessibilityAtspi against the real rizovo; exits 0 when every check holds, else 1 with the
reason on standard error.
"""

import os
import random
import sys

import pyatspi

import atspi_driver as at
import settings_file

IDLE_HEADING = "번호를 고른 뒤, 그 자리의 실제 버튼을 눌러요"


def stored(key):
    return settings_file.json_value(os.environ["RIZOVO_APP_CONFIG"], key)


def named(root, name, role=None):
    """The accessibles named `name`, waiting for at least one."""
    return at.wait_for(lambda: at.find_all(root, role, name), 10, "something named %r" % name)


def main():
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)
    if stored("KeyBindingStore.bindings") is None or len(stored("KeyBindingStore.bindings")) != 2:
        raise at.DriverError("the two bindings to clear are not in the settings file")

    # ---- guided matching ----
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, "키캡 매칭"))
    at.find(window, pyatspi.ROLE_HEADING, IDLE_HEADING)
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "순서대로 매칭 시작"))
    raws = list(range(201, 217))
    random.Random(18).shuffle(raws)
    for position, raw in enumerate(raws, start=1):
        at.find(window, pyatspi.ROLE_HEADING, "키패드에서 %d번 자리의 버튼을 눌러주세요" % position)
        at.find(window, pyatspi.ROLE_PUSH_BUTTON, "%d, 키를 눌러주세요" % position)
        print("press %d" % raw, flush=True)
    at.find(window, pyatspi.ROLE_HEADING, IDLE_HEADING)
    at.find(window, pyatspi.ROLE_PUSH_BUTTON, "순서대로 매칭 시작")
    for position, raw in enumerate(raws, start=1):
        at.find(window, pyatspi.ROLE_PUSH_BUTTON, "%d, 키패드 %d번" % (position, raw))
    expected = {str(raw): position for position, raw in enumerate(raws, start=1)}
    at.wait_for(lambda: stored("BLEManager.keyMapping") == expected, 10,
                lambda: "the key map %r in the settings file, found %r" % (expected, stored("BLEManager.keyMapping")))

    # ---- the devices tab: the virtual keypad, connected, with its presses ----
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, "기기 관리"))
    at.find(window, pyatspi.ROLE_HEADING, "기기 관리")
    at.find(window, pyatspi.ROLE_HEADING, "VER32-Iviziz")
    named(window, "연결 상태")
    if len(named(window, "연결됨")) < 2:
        raise at.DriverError("the state row and the remembered keypad's badge should both read 연결됨")
    named(window, "16회")
    at.find(window, pyatspi.ROLE_PUSH_BUTTON, "다시 연결")
    at.find(window, pyatspi.ROLE_HEADING, "기억된 기기 1")
    # Renaming (the header's editor, the first of two) shows the name field and its two buttons; "취소" leaves
    # the name as it was.
    at.press(named(window, "이름 변경", pyatspi.ROLE_PUSH_BUTTON)[0])
    at.find(window, pyatspi.ROLE_TEXT, "기기 이름")
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "취소"))
    at.wait_for(lambda: not at.find_all(window, pyatspi.ROLE_TEXT, "기기 이름"), 10, "the name field to go")
    at.find(window, pyatspi.ROLE_HEADING, "VER32-Iviziz")

    # ---- the settings tab: the reset asks, then clears the bindings and keeps the map ----
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, "설정"))
    # The profile name is stored on every keystroke.
    at.type_into(at.find(window, pyatspi.ROLE_TEXT, "이름"), "Minji")
    def stored_name():
        return settings_file.raw_value(os.environ["RIZOVO_APP_CONFIG"], "ProfileStore.name")
    at.wait_for(lambda: stored_name() == "Minji", 10,
                lambda: "the name Minji in the settings file, found %r" % stored_name())
    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "초기화"))
    dialog = at.find(window, pyatspi.ROLE_DIALOG, "모든 키의 연결을 지울까요?")
    buttons = [button.name for button in at.find_all(dialog, pyatspi.ROLE_PUSH_BUTTON)]
    if buttons != ["취소", "모두 지우기"]:
        raise at.DriverError("the dialog's buttons are %r" % buttons)
    at.press(at.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "취소"))
    at.wait_for(lambda: not at.find_all(window, pyatspi.ROLE_DIALOG), 10, "the dialog to close")
    if len(stored("KeyBindingStore.bindings")) != 2:
        raise at.DriverError("취소 changed the bindings: %r" % stored("KeyBindingStore.bindings"))

    at.press(at.find(window, pyatspi.ROLE_PUSH_BUTTON, "초기화"))
    dialog = at.find(window, pyatspi.ROLE_DIALOG, "모든 키의 연결을 지울까요?")
    at.press(at.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "모두 지우기"))
    at.wait_for(lambda: stored("KeyBindingStore.bindings") == {}, 10,
                lambda: "no bindings in the settings file, found %r" % stored("KeyBindingStore.bindings"))
    if stored("BLEManager.keyMapping") != expected:
        raise at.DriverError("the reset changed the key map: %r" % stored("BLEManager.keyMapping"))
    print("keypad screens: 16 keys matched in a shuffled order, 16 presses counted, name stored, bindings cleared, "
          "map kept")


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
