"""Drives a running application through AT-SPI, the way a screen reader user does: find things by role and
name, read their states, run their actions, and wait for the result.

Needs Debian's /usr/bin/python3 with python3-pyatspi, a session bus in DBUS_SESSION_BUS_ADDRESS on which
at-spi-bus-launcher owns org.a11y.Bus, and an application started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

Every wait polls until its condition holds or its time is up; times are multiplied by the environment
variable RIZOVO_TEST_TIMEOUT_FACTOR (default 1) for slow machines.
"""

import os
import subprocess
import time

import pyatspi


class DriverError(AssertionError):
    """A check failed or a wait ran out of time; the message says what was expected and what was seen."""


def timeout_factor():
    try:
        factor = float(os.environ.get("RIZOVO_TEST_TIMEOUT_FACTOR", "1"))
    except ValueError:
        return 1.0
    return factor if factor > 0 else 1.0


def scaled(seconds):
    return seconds * timeout_factor()


def wait_for(condition, seconds, what, interval=0.05):
    """Polls `condition()` until it returns something true and returns that; raises DriverError naming
    `what` (a string, or a function giving one, for the state last seen) when `seconds` (scaled) pass."""
    deadline = time.monotonic() + scaled(seconds)
    last_error = None
    while True:
        try:
            result = condition()
            if result:
                return result
        except Exception as error:  # the tree changes under us: an object may vanish between two calls
            last_error = error
        if time.monotonic() >= deadline:
            message = what() if callable(what) else what
            if last_error is not None:
                message += " (last error: %s)" % last_error
            raise DriverError("timed out waiting for " + message)
        time.sleep(interval)


def refresh(accessible):
    """Drops what the AT-SPI client cached about `accessible` and everything below it, so the next reads ask
    the application (this driver runs no event loop that would keep the cache current)."""
    try:
        accessible.clearCache()
    except Exception:
        pass


def children(accessible):
    result = []
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            result.append(child)
    return result


def walk(root):
    """`root` and every accessible below it, depth first, in tree order."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        stack.extend(reversed(children(node)))


def role_name(accessible):
    return accessible.getRoleName()


def states(accessible):
    return set(accessible.getState().getStates())


def has_state(accessible, state):
    return state in states(accessible)


def describe(accessible):
    """One line for messages: role, name and the states that matter here."""
    try:
        shown = [pyatspi.stateToString(s) for s in sorted(states(accessible))
                 if s in (pyatspi.STATE_SELECTED, pyatspi.STATE_CHECKED, pyatspi.STATE_FOCUSED,
                          pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE)]
        return "%s %r %s" % (role_name(accessible), accessible.name, shown)
    except Exception as error:
        return "<gone: %s>" % error


def find_all(root, role=None, name=None):
    """Every accessible below `root` (itself included) with the role (a pyatspi.ROLE_*) and name given."""
    refresh(root)
    return [node for node in walk(root)
            if (role is None or node.getRole() == role) and (name is None or node.name == name)]


def find(root, role=None, name=None, seconds=10):
    """The one accessible below `root` with this role and name, waiting for it to appear; fails when there
    is none in time or more than one."""
    def one():
        found = find_all(root, role, name)
        if len(found) > 1:
            raise DriverError("%d matches for role %s name %r: %s"
                              % (len(found), role, name, [describe(node) for node in found]))
        return found[0] if found else None
    return wait_for(one, seconds, "one accessible of role %s named %r" % (role, name))


def find_application(name, seconds=30):
    """The application called `name` on the desktop, once it has registered with the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)

    def lookup():
        refresh(desktop)
        for app in children(desktop):
            if app.name == name:
                return app
        return None

    def seen():
        try:
            return "application %r (registered: %s)" % (name, [app.name for app in children(desktop)])
        except Exception:
            return "application %r" % name
    return wait_for(lookup, seconds, seen)


def action_names(accessible):
    try:
        actions = accessible.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(index) for index in range(actions.nActions)]


def do_action(accessible, name="Press"):
    """Runs the action called `name` (case-insensitive), as a screen reader's activate command does."""
    try:
        actions = accessible.queryAction()
    except NotImplementedError:
        raise DriverError("%s offers no actions" % describe(accessible))
    for index in range(actions.nActions):
        if actions.getName(index).lower() == name.lower():
            if not actions.doAction(index):
                raise DriverError("action %s of %s was refused" % (name, describe(accessible)))
            return
    raise DriverError("%s has no action %s (it has %s)" % (describe(accessible), name, action_names(accessible)))


def press(accessible):
    do_action(accessible, "Press")


def wait_for_state(accessible, state, present=True, seconds=10):
    """Waits until `accessible` has (or, with present=False, lacks) `state` (a pyatspi.STATE_*)."""
    def check():
        refresh(accessible)
        return has_state(accessible, state) == present
    wait_for(check, seconds, lambda: "%s %s %s" % (describe(accessible), "to be" if present else "not to be",
                                                   pyatspi.stateToString(state)))


def value_of(accessible):
    """(current, minimum, maximum, minimum increment) of an accessible with a value, e.g. a slider."""
    value = accessible.queryValue()
    return (value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement)


def type_into(accessible, text):
    """Clicks into a text field, selects what it holds and types `text` over it on the keyboard (XTest through
    xdotool), as a user does: Qt's AT-SPI bridge offers no editable-text interface for Qt Quick fields."""
    env = dict(os.environ, DISPLAY=os.environ["RIZOVO_APP_DISPLAY"])
    x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"],
                   env=env, check=True)
    wait_for_state(accessible, pyatspi.STATE_FOCUSED)
    subprocess.run(["xdotool", "key", "ctrl+a"], env=env, check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", text], env=env, check=True)

    def typed():
        refresh(accessible)
        content = accessible.queryText()
        return content.getText(0, content.characterCount) == text
    wait_for(typed, 10, lambda: "%s to hold %r" % (describe(accessible), text))
