"""The main window's sidebar as a screen reader user meets it: exactly the eight tabs by name, the first one
selected; pressing "설정" selects it (and the profile button with it) and brings up the page headed "설정".

Run by tst_AccessibilityAtspi against the real rizovo; exits 0 when every check holds, else 1 with the
reason on standard error.
"""

import sys

import pyatspi

import atspi_driver as at

TABS = ["적용 테스트", "단축키 지정", "단축키 연결", "AI 기능 연결", "키캡 매칭", "기기 관리", "트레이", "설정"]


def main():
    app = at.find_application("Rizovo", seconds=60)
    window = at.find(app, pyatspi.ROLE_FRAME, seconds=30)

    tab_list = at.find(window, pyatspi.ROLE_PAGE_TAB_LIST)
    tabs = at.find_all(window, pyatspi.ROLE_PAGE_TAB)
    names = [tab.name for tab in tabs]
    if names != TABS:
        raise at.DriverError("the sidebar's tabs are %r, expected %r" % (names, TABS))
    if [tab.name for tab in at.children(tab_list)] != TABS:
        raise at.DriverError("the tabs are not the children of the tab list: %s"
                             % [at.describe(child) for child in at.children(tab_list)])

    by_name = dict(zip(names, tabs))
    selected = [tab.name for tab in tabs if at.has_state(tab, pyatspi.STATE_SELECTED)]
    if selected != ["적용 테스트"]:
        raise at.DriverError("selected at start: %r, expected only 적용 테스트" % selected)
    at.find(window, pyatspi.ROLE_HEADING, "적용 테스트")
    profile = at.find(window, pyatspi.ROLE_PUSH_BUTTON, "User")
    if at.has_state(profile, pyatspi.STATE_SELECTED):
        raise at.DriverError("the profile button is selected before settings are shown")

    at.press(by_name["설정"])
    at.wait_for_state(by_name["설정"], pyatspi.STATE_SELECTED)
    at.wait_for_state(by_name["적용 테스트"], pyatspi.STATE_SELECTED, present=False)
    at.wait_for_state(profile, pyatspi.STATE_SELECTED)
    at.find(window, pyatspi.ROLE_HEADING, "설정")
    at.refresh(window)
    selected = [tab.name for tab in tabs if at.has_state(tab, pyatspi.STATE_SELECTED)]
    if selected != ["설정"]:
        raise at.DriverError("selected after pressing 설정: %r" % selected)
    print("sidebar: %d tabs, 설정 selected through its press action" % len(tabs))


if __name__ == "__main__":
    try:
        main()
    except at.DriverError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
