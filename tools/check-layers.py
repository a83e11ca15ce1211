#!/usr/bin/env python3
"""Checks that dependencies between the layers of src/ run one way.

Layers, bottom to top: core, platform, keypad and usage (side by side, neither uses the other), bindings,
menubar, screens, app. A C++ file may include headers of its own layer and of the layers below it. The
backends in platform/linux and platform/virtual are included only by other backends: everything above the
platform layer reaches them through the interfaces and makePlatform(). QML files import only Qt's own
modules and the window's module "Rizovo".

usage: check-layers.py [SRC_DIR]      check a tree (default: the src/ beside this script)
       check-layers.py --self-test    check the checker on small trees with known faults
"""
import os
import re
import sys
import tempfile

RANK = {"core": 0, "platform": 1, "keypad": 2, "usage": 2, "bindings": 3, "menubar": 4, "screens": 5, "app": 6}
BACKEND_DIRS = ("platform/linux/", "platform/virtual/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QML_IMPORT = re.compile(r'^\s*import\s+([A-Za-z_][\w.]*)', re.M)
QML_ALLOWED = re.compile(r'^(Rizovo|QtQuick(\.[\w.]+)?|QtQml(\.[\w.]+)?|Qt\.labs\.[\w.]+)$')


def layer_of(path):
    """The layer of a path relative to src/ ("keypad/BLEManager.h" -> "keypad"); None outside the layers."""
    head = path.split("/", 1)[0]
    return head if head in RANK else None


def is_backend(path):
    return path.startswith(BACKEND_DIRS)


def include_fault(source, target):
    """Why `source` may not include `target` (both relative to src/), or None when it may."""
    src_layer, dst_layer = layer_of(source), layer_of(target)
    if src_layer is None or dst_layer is None:
        return None
    if is_backend(target) and not is_backend(source):
        return "reaches a platform backend; use the interface in platform/ and makePlatform()"
    if src_layer == dst_layer:
        return None
    if RANK[dst_layer] > RANK[src_layer]:
        return f"the {src_layer} layer includes a header of the higher {dst_layer} layer"
    if RANK[dst_layer] == RANK[src_layer]:
        return f"the {src_layer} and {dst_layer} layers sit side by side and must not use each other"
    return None


def check_tree(src_dir):
    faults = []
    for root, _dirs, files in os.walk(src_dir):
        for name in sorted(files):
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src_dir).replace(os.sep, "/")
            if name.endswith((".h", ".cpp")):
                with open(full, encoding="utf-8", errors="replace") as handle:
                    text = handle.read()
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    fault = include_fault(rel, target)
                    if fault:
                        line = text.count("\n", 0, match.start()) + 1
                        faults.append(f"{rel}:{line}: includes \"{target}\": {fault}")
            elif name.endswith(".qml"):
                with open(full, encoding="utf-8", errors="replace") as handle:
                    text = handle.read()
                for match in QML_IMPORT.finditer(text):
                    module = match.group(1)
                    if not QML_ALLOWED.match(module):
                        line = text.count("\n", 0, match.start()) + 1
                        faults.append(f"{rel}:{line}: imports {module}: only Qt's modules and Rizovo")
    return faults


def self_test():
    cases = [
        # (file, its text, expected number of faults)
        ("usage/UsageViewModel.h", '#include "menubar/MenuBarSettings.h"\n', 1),
        ("keypad/BLEManager.cpp", '#include "bindings/KeyAction.h"\n', 1),
        ("bindings/KeyBindingStore.h", '#include "screens/AppTab.h"\n', 1),
        ("keypad/KeyMap.cpp", '#include "usage/UsageBucket.h"\n', 1),
        ("app/AppDelegate.cpp", '#include "platform/virtual/VirtualKeypadCentral.h"\n', 1),
        ("platform/Platform.cpp", '#include "platform/linux/bluez/BluezCentral.h"\n', 1),
        ("screens/qml/Page.qml", "import Rizovo\nimport QtQuick\nimport Evil.Module\n", 1),
        ("app/AppModel.cpp", '#include "screens/Palette.h"\n#include "core/Clock.h"\n#include <QObject>\n', 0),
        ("platform/linux/LinuxPlatform.cpp", '#include "platform/virtual/VirtualKeypadCentral.h"\n', 0),
        ("menubar/MenuBarController.cpp", '#include "usage/UsageViewModel.h"\n#include "keypad/KeyEvent.h"\n', 0),
        ("screens/qml/Card.qml", "import Rizovo\nimport QtQuick.Templates as T\nimport QtQuick.Layouts\n", 0),
    ]
    failures = 0
    for path, text, expected in cases:
        with tempfile.TemporaryDirectory() as tree:
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
            found = check_tree(tree)
        if len(found) != expected:
            failures += 1
            print(f"self-test: {path}: expected {expected} fault(s), found {len(found)}: {found}", file=sys.stderr)
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    if len(argv) > 1 and argv[1].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = check_tree(src_dir)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} dependency fault(s)", file=sys.stderr)
        return 1
    print("check-layers: every dependency runs one way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
