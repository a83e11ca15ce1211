"""The usage panel's pace line as a screen reader user meets it. rizovo runs with a Claude login, the usage
stand-in and a usage history that tst_AccessibilityAtspi wrote before it started: the five-hour limit rose from
40 to 60 % over the last hour and the stand-in answers 70 %, so at this pace it reaches the limit about an hour
after the history was written (RIZOVO_PACE_AROUND, seconds since the epoch), before its reset in three hours;
the weekly limit stayed at 40 %, so it has no pace line.

The usage panel opens with the keypad key bound to it (4), pressed on the devices screen; its rows and the one pace line are checked by name.
Run by tst_AccessibilityAtspi; exits 0 when every check holds, else 1 with the reason on standard error.
"""

import os
import re
import sys
import time

import pyatspi

import atspi_driver as at

PACE = re.compile(r"^이 속도면 (?:(\d+)월 (\d+)일 )?(\d\d):(\d\d)에 한도에 도달해요$")


def texts(root):
    """The names of the static texts and labels under `root`."""
    return [node.name for node in at.walk(root) if node.getRole() in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL)]


def pace_lines(app):
    at.refresh(app)
    return [name for name in texts(app) if name.startswith("이 속도면")]


def main():
    app = at.find_application("Rizovo", seconds=60)
    expected = time.localtime(float(os.environ["RIZOVO_PACE_AROUND"]))

    # Key presses run their actions on the devices screen (the test screen, where the window opens, only
    # lights its keys).
    at.press(at.find(app, pyatspi.ROLE_PAGE_TAB, "기기 관리", seconds=60))
    print("press 4", flush=True)
    at.find(app, pyatspi.ROLE_HEADING, "Claude 사용량", seconds=30)
    at.find(app, pyatspi.ROLE_LIST_ITEM, "5시간 세션 70%", seconds=30)
    at.find(app, pyatspi.ROLE_LIST_ITEM, "주간 · 전체 40%")

    lines = at.wait_for(lambda: pace_lines(app), 15, "a pace line in the usage panel")
    if len(lines) != 1:
        raise at.DriverError("one pace line expected (the weekly limit is flat): %r" % lines)
    match = PACE.match(lines[0])
    if not match:
        raise at.DriverError("the pace line reads %r" % lines[0])
    month, day, hour, minute = match.groups()
    if month is not None and (int(month), int(day)) != (expected.tm_mon, expected.tm_mday):
        raise at.DriverError("the pace line's date %s월 %s일 is not %d월 %d일"
                             % (month, day, expected.tm_mon, expected.tm_mday))
    said = int(hour) * 60 + int(minute)
    wanted = expected.tm_hour * 60 + expected.tm_min
    off = min((said - wanted) % 1440, (wanted - said) % 1440)
    if off > 3:
        raise at.DriverError("the pace line says %s:%s, expected about %02d:%02d"
                             % (hour, minute, expected.tm_hour, expected.tm_min))
    print("usage pace: the rising limit's pace line (%s) read as text, none for the flat one" % lines[0])


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
