"""The test and shortcuts tabs as a screen reader user meets them, and recording shortcuts end to end.

On "적용 테스트": the run switch by its name, pressing a key cell ("키 1 미지정") fills the last-key card. On
"단축키 지정": pressing a row's "등록" makes it announce "키를 누르세요…"; keys typed with XTest (xdotool, on
the display in RIZOVO_TEST_DISPLAY) while it listens are stored for that key in the settings file
(RIZOVO_TEST_CONFIG_HOME/Rizovo/Rizovo.conf) in the stored form of the bindings, and the button then shows the
shortcut; "단축키 해제" removes it again.

Run by tst_AccessibilityAtspi against the real rizovo; exits 0 when every check holds, else 1 with the
reason on standard error.
"""

import json
import os
import subprocess
import sys

import pyatspi

import atspi_driver as at


def settings_path():
    return os.path.join(os.environ["RIZOVO_TEST_CONFIG_HOME"], "Rizovo", "Rizovo.conf")


def unescape_ini(value):
    """The bytes of a QSettings INI value written as "@ByteArray(...)" (or a plain string)."""
    if value.startswith('"') and value.endswith('"'):
        value = value[1:-1]
    if value.startswith("@ByteArray(") and value.endswith(")"):
        value = value[len("@ByteArray("):-1]
    out = bytearray()
    i = 0
    raw = value.encode("utf-8")
    while i < len(raw):
        c = raw[i:i + 1]
        if c == b"\\" and i + 1 < len(raw):
            n = raw[i + 1:i + 2]
            if n == b"x":
                j = i + 2
                while j < len(raw) and raw[j:j + 1] in b"0123456789abcdefABCDEF" and j < i + 4:
                    j += 1
                out.append(int(raw[i + 2:j], 16))
                i = j
                continue
            out += {b"n": b"\n", b"t": b"\t", b"r": b"\r", b"0": b"\0"}.get(n, n)
            i += 2
            continue
        out += c
        i += 1
    return bytes(out)


def stored_bindings():
    """The bindings document in the settings file, or {} when none is stored yet."""
    try:
        with open(settings_path(), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return {}
    for line in lines:
        if line.startswith("KeyBindingStore.bindings="):
            return json.loads(unescape_ini(line.split("=", 1)[1]).decode("utf-8"))
    return {}


TEXT_ROLES = (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)
GROUP_ROLES = (pyatspi.ROLE_PANEL, pyatspi.ROLE_GROUPING)


def find_by_roles(root, roles, name, seconds=10):
    """The one accessible below `root` named `name` whose role is one of `roles`."""
    def one():
        found = [node for node in at.find_all(root, None, name) if node.getRole() in roles]
        if len(found) > 1:
            raise at.DriverError("%d matches for %r: %s" % (len(found), name, [at.describe(n) for n in found]))
        return found[0] if found else None
    return at.wait_for(one, seconds, "one accessible named %r of roles %s" % (name, roles))


def find_text(root, name, seconds=10):
    return find_by_roles(root, TEXT_ROLES, name, seconds)


def type_keys(combo):
    env = dict(os.environ, DISPLAY=os.environ["RIZOVO_TEST_DISPLAY"])
    subprocess.run(["xdotool", "key", "--clearmodifiers", combo], env=env, check=True)


def recorder_of(window, position):
    row = find_by_roles(window, GROUP_ROLES, "키 %d" % position)
    buttons = [b for b in at.find_all(row, pyatspi.ROLE_PUSH_BUTTON) if b.name != "단축키 해제"]
    if len(buttons) != 1:
        raise at.DriverError("row 키 %d has %d recorder buttons: %s"
                             % (position, len(buttons), [at.describe(b) for b in buttons]))
    return row, buttons[0]


def wait_for_name(accessible, name, seconds=10):
    def check():
        at.refresh(accessible)
        return accessible.name == name
    at.wait_for(check, seconds, lambda: "%s to be named %r" % (at.describe(accessible), name))


def record(window, position, combo, display, key_code, modifiers):
    _, button = recorder_of(window, position)
    at.press(button)
    wait_for_name(button, "키를 누르세요…")
    type_keys(combo)
    wait_for_name(button, display)

    def stored():
        binding = stored_bindings().get(str(position))
        return binding == {"shortcut": {"_0": {"keyCode": key_code, "modifiers": modifiers, "display": display}}}
    at.wait_for(stored, 10, lambda: "key %d stored as %s (stored: %r)" % (position, display, stored_bindings()))


def main():
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)

    # 적용 테스트
    at.find(window, pyatspi.ROLE_HEADING, "적용 테스트")
    switch = at.find(window, pyatspi.ROLE_CHECK_BOX, "눌렀을 때 실제로 실행하기")
    if at.has_state(switch, pyatspi.STATE_CHECKED):
        raise at.DriverError("the run switch of the test screen is on at start")
    at.press(switch)
    at.wait_for_state(switch, pyatspi.STATE_CHECKED)
    find_text(window, "아직 눌린 키가 없어요")
    cells = [at.find(window, pyatspi.ROLE_PUSH_BUTTON, "키 %d 미지정" % n) for n in range(1, 17)]
    at.press(cells[0])
    find_text(window, "연결된 동작 없음")

    # 단축키 지정
    tab = at.find(window, pyatspi.ROLE_PAGE_TAB, "단축키 지정")
    at.press(tab)
    at.find(window, pyatspi.ROLE_HEADING, "단축키 지정")
    find_text(window, "키패드 버튼을 누르면 보낼 키보드 단축키를 키마다 등록하세요")
    for position in range(1, 17):
        recorder_of(window, position)

    record(window, 3, "ctrl+shift+k", "⌃⇧K", 40, 0x40000 | 0x20000)
    record(window, 4, "super+k", "⌘K", 40, 0x100000)
    row, _ = recorder_of(window, 3)
    find_text(row, "키보드 단축키를 전송해요")

    # Escape alone ends a recording without a change.
    _, button = recorder_of(window, 5)
    at.press(button)
    wait_for_name(button, "키를 누르세요…")
    type_keys("Escape")
    wait_for_name(button, "등록")
    if "5" in stored_bindings():
        raise at.DriverError("Escape stored a binding: %r" % stored_bindings())

    clear = at.find(row, pyatspi.ROLE_PUSH_BUTTON, "단축키 해제")
    at.press(clear)
    _, button = recorder_of(window, 3)
    wait_for_name(button, "등록")
    at.wait_for(lambda: "3" not in stored_bindings(), 10, lambda: "key 3 removed (stored: %r)" % stored_bindings())
    print("test and shortcuts tabs: switch, cells, 16 recorders; ⌃⇧K and ⌘K recorded and stored, Escape "
          "cancelled, cleared")


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
