"""The "트레이" screen as a screen reader user meets it: every kind of control found by its name and driven
through its actions; the rows that follow the gauge shape; the rule that keeps the taskbar entry or the tray
icon; launch at login writing and removing the autostart entry (in RIZOVO_APP_CONFIG_HOME, the app's
XDG_CONFIG_HOME).

Run by tst_AccessibilityAtspi against the real rizovo; exits 0 when every check holds, else 1 with the reason on
standard error.
"""

import os
import shutil
import subprocess
import sys

import pyatspi

import atspi_driver as at
import settings_file


def present(root, role, name):
    """The accessibles of this role and name. Hidden rows are not built, so they are not in the tree; rows
    scrolled out of the window are (Qt marks them neither visible nor showing)."""
    return at.find_all(root, role, name)


def one_present(root, role, name, seconds=10):
    def lookup():
        found = present(root, role, name)
        return found[0] if len(found) == 1 else None
    return at.wait_for(lookup, seconds, lambda: "one accessible of role %s named %r (found %s)"
                       % (role, name, [(at.describe(node), sorted(pyatspi.stateToString(state) for state in at.states(node)))
                                      for node in at.find_all(root, role, name)]))


def one_text(root, name, seconds=10):
    """A text on screen; Qt's bridge gives static texts the role "static" or "label"."""
    def lookup():
        found = present(root, pyatspi.ROLE_STATIC, name) + present(root, pyatspi.ROLE_LABEL, name)
        return found[0] if len(found) == 1 else None
    return at.wait_for(lookup, seconds, "one text %r" % name)


def wait_hidden(root, role, name, seconds=10):
    at.wait_for(lambda: not present(root, role, name), seconds, "%r to leave the tree" % name)


def set_value(slider, value):
    slider.queryValue().currentValue = value


def main():
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)
    at.press(at.find(window, pyatspi.ROLE_PAGE_TAB, "트레이"))
    at.find(window, pyatspi.ROLE_HEADING, "트레이")

    # The preview: a named image describing what the tray shows.
    preview = one_present(window, pyatspi.ROLE_IMAGE, "트레이 아이콘 미리보기")
    if "아이콘" not in preview.description:
        raise at.DriverError("the preview's description is %r" % preview.description)

    # A segment of the style row: the usage card with its sliders appears.
    icon_switch = one_present(window, pyatspi.ROLE_CHECK_BOX, "트레이에 아이콘 표시")
    if not at.has_state(icon_switch, pyatspi.STATE_CHECKED):
        raise at.DriverError("the tray icon switch starts off: %s" % at.describe(icon_switch))
    usage_style = one_present(window, pyatspi.ROLE_RADIO_BUTTON, "아이콘 + 한도")
    at.press(usage_style)
    at.wait_for_state(usage_style, pyatspi.STATE_CHECKED)
    preview = one_present(window, pyatspi.ROLE_IMAGE, "트레이 아이콘 미리보기")
    at.wait_for(lambda: "42%" in (at.refresh(preview) or preview.description), 10,
                lambda: "the sample value in the preview's description (%r)" % preview.description)
    one_text(window, "아직 한도를 못 읽어서 예시 값(42%)으로 보여드려요. 한도를 읽으면 실제 값으로 바뀌어요.")

    # A slider: value, range and unit; setting the value shows it with its unit.
    width = one_present(window, pyatspi.ROLE_SLIDER, "게이지 길이")
    current, minimum, maximum, _ = at.value_of(width)
    if (current, minimum, maximum) != (30, 14, 70):
        raise at.DriverError("게이지 길이 reads %r" % ((current, minimum, maximum),))
    set_value(width, 40)
    at.wait_for(lambda: at.value_of(width)[0] == 40, 10, "게이지 길이 at 40")
    one_text(window, "40pt")

    # The ring swaps the length and thickness sliders for its own two.
    at.press(one_present(window, pyatspi.ROLE_RADIO_BUTTON, "원형"))
    one_present(window, pyatspi.ROLE_SLIDER, "원 지름")
    one_present(window, pyatspi.ROLE_SLIDER, "원 선 굵기")
    wait_hidden(window, pyatspi.ROLE_SLIDER, "게이지 길이")
    wait_hidden(window, pyatspi.ROLE_SLIDER, "게이지 두께")

    # The taskbar entry and the tray icon are never both off.
    icon_switch = one_present(window, pyatspi.ROLE_CHECK_BOX, "트레이에 아이콘 표시")
    at.do_action(icon_switch, "Toggle")
    at.wait_for_state(icon_switch, pyatspi.STATE_CHECKED, present=False)
    taskbar = one_present(window, pyatspi.ROLE_CHECK_BOX, "작업 표시줄에 표시")
    at.do_action(taskbar, "Toggle")
    at.wait_for_state(icon_switch, pyatspi.STATE_CHECKED)
    at.wait_for_state(taskbar, pyatspi.STATE_CHECKED, present=False)

    # Launch at login writes a valid autostart entry and removes it again.
    entry = os.path.join(os.environ["RIZOVO_APP_CONFIG_HOME"], "autostart", "com.rizovo.Rizovo.desktop")
    login = one_present(window, pyatspi.ROLE_CHECK_BOX, "로그인할 때 자동 실행")
    at.do_action(login, "Toggle")
    at.wait_for_state(login, pyatspi.STATE_CHECKED)
    at.wait_for(lambda: os.path.isfile(entry), 10, "the autostart entry " + entry)
    if shutil.which("desktop-file-validate"):
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        if check.returncode != 0 or check.stdout.strip():
            raise at.DriverError("desktop-file-validate: %s %s" % (check.stdout, check.stderr))
    at.do_action(login, "Toggle")
    at.wait_for_state(login, pyatspi.STATE_CHECKED, present=False)
    at.wait_for(lambda: not os.path.exists(entry), 10, "the autostart entry to go")

    check_usage_alerts(window)
    print("menu bar: preview, style, slider, ring rows, taskbar/icon rule, launch at login and the usage alerts "
          "driven by name")


def check_usage_alerts(window):
    """The "사용량 알림" card: the switch on by default, two threshold sliders of 50-100 % in steps of 5 whose
    second never goes below the first, the reset notice; each stored at once under its key."""
    config = os.environ["RIZOVO_APP_CONFIG"]
    one_present(window, pyatspi.ROLE_HEADING, "사용량 알림")
    alerts = one_present(window, pyatspi.ROLE_CHECK_BOX, "한도 알림")
    if not at.has_state(alerts, pyatspi.STATE_CHECKED):
        raise at.DriverError("the alerts start off: %s" % at.describe(alerts))
    if alerts.description != "사용량이 정한 비율을 넘으면 알림을 보내요":
        raise at.DriverError("the alerts switch's description is %r" % alerts.description)
    first = one_present(window, pyatspi.ROLE_SLIDER, "첫 번째 알림")
    second = one_present(window, pyatspi.ROLE_SLIDER, "두 번째 알림")
    if at.value_of(first)[:3] != (80, 50, 100) or at.value_of(second)[:3] != (95, 50, 100):
        raise at.DriverError("the thresholds read %r and %r" % (at.value_of(first), at.value_of(second)))

    set_value(first, 90)
    at.wait_for(lambda: at.value_of(first)[0] == 90, 10, "첫 번째 알림 at 90")
    one_text(window, "90%")
    # Below the first: the second stops at the first.
    set_value(second, 60)
    at.wait_for(lambda: at.value_of(second)[0] == 90, 10,
                lambda: "두 번째 알림 held at the first's 90 (reads %r)" % (at.value_of(second),))
    # Past the second: the first takes the second along.
    set_value(first, 100)
    at.wait_for(lambda: at.value_of(second)[0] == 100, 10, "두 번째 알림 raised to 100 with the first")

    reset = one_present(window, pyatspi.ROLE_CHECK_BOX, "리셋되면 알리기")
    if at.has_state(reset, pyatspi.STATE_CHECKED):
        raise at.DriverError("the reset notice starts on")
    at.do_action(reset, "Toggle")
    at.wait_for_state(reset, pyatspi.STATE_CHECKED)
    stored = lambda key: settings_file.raw_value(config, key)
    at.wait_for(lambda: (stored("usageAlerts.first"), stored("usageAlerts.second"), stored("usageAlerts.onReset"))
                == ("100", "100", "true"), 10,
                lambda: "the stored thresholds and reset notice (%r)"
                % ((stored("usageAlerts.first"), stored("usageAlerts.second"), stored("usageAlerts.onReset")),))

    # Off: the rows that only matter while the alerts are on leave the tree.
    at.do_action(alerts, "Toggle")
    at.wait_for_state(alerts, pyatspi.STATE_CHECKED, present=False)
    wait_hidden(window, pyatspi.ROLE_SLIDER, "첫 번째 알림")
    wait_hidden(window, pyatspi.ROLE_CHECK_BOX, "리셋되면 알리기")
    at.wait_for(lambda: stored("usageAlerts.enabled") == "false", 10, "usageAlerts.enabled stored as false")


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
