#!/usr/bin/env python3
"""The installed tree as a desktop and a distribution see it.

Installs the build into a throw-away prefix (`cmake --install`) and checks what lands there: the program, the
desktop entry and the AppStream data (each passing its validator, and agreeing with each other and with the
project's version), the icons (found through the hicolor theme the way a menu looks them up, at the size of
the folder they sit in) and the Debian documentation. It also checks that the packaged runtime dependencies
name every QML module the program imports, since nothing else would notice one missing until the installed
program fails to show its window.

Usage: test_installed_tree.py --build-dir DIR --source-dir DIR [--cmake CMAKE]
"""

import argparse
import configparser
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

APP_ID = "com.rizovo.Rizovo"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

ARGS = None


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def hicolor_directories(index_theme):
    """The hicolor theme's directories with their size and type, from its index.theme."""
    parser = configparser.RawConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(index_theme, encoding="utf-8")
    dirs = {}
    for name in parser["Icon Theme"]["Directories"].split(","):
        name = name.strip()
        if name and parser.has_section(name):
            section = parser[name]
            dirs[name] = (int(section.get("Size", "0")), section.get("Type", "Threshold"),
                          int(section.get("MinSize", section.get("Size", "0"))),
                          int(section.get("MaxSize", section.get("Size", "0"))))
    return dirs


def lookup_icon(name, size, data_dirs, theme_dirs):
    """The icon theme specification's lookup in one theme: the first folder (in the theme's order) whose size
    matches, else the file of the closest size."""
    closest = None
    for subdir, (dir_size, kind, min_size, max_size) in theme_dirs.items():
        if kind == "Fixed":
            matches = dir_size == size
        elif kind == "Scalable":
            matches = min_size <= size <= max_size
        else:  # Threshold, with the default threshold of 2
            matches = dir_size - 2 <= size <= dir_size + 2
        for data_dir in data_dirs:
            for ext in ("png", "svg", "xpm"):
                path = os.path.join(data_dir, "icons", "hicolor", subdir, name + "." + ext)
                if not os.path.isfile(path):
                    continue
                if matches:
                    return path
                distance = abs(dir_size - size)
                if closest is None or distance < closest[0]:
                    closest = (distance, path)
    return closest[1] if closest else None


def qml_imports(source_dir):
    """The modules imported by the QML files of the program (not its own module)."""
    imports = set()
    pattern = re.compile(r"^\s*import\s+([A-Za-z_][\w.]*)", re.MULTILINE)
    for root, _dirs, files in os.walk(os.path.join(source_dir, "src")):
        for file in files:
            if file.endswith(".qml"):
                with open(os.path.join(root, file), encoding="utf-8") as f:
                    imports.update(pattern.findall(f.read()))
    imports = {module for module in imports if module != "Rizovo" and not module.startswith("Rizovo.")}
    for module in list(imports):
        imports |= IMPLIED_QML_MODULES.get(module, set())
    return imports


# Modules that an import loads without naming them: QtQuick imports the QtQml module built into libQt6Qml, which
# loads QtQml.WorkerScript (a separate Debian package); without it the main window shows nothing.
IMPLIED_QML_MODULES = {"QtQuick": {"QtQml.WorkerScript"}}


def debian_package_of_qml_module(module):
    # Debian names each Qt 6 QML module's package after its import URI: QtQuick.Controls -> qml6-module-qtquick-controls.
    return "qml6-module-" + module.lower().replace(".", "-")


def runtime_depends(path):
    packages = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            for alternative in line.split("|"):
                if alternative.strip():
                    packages.add(alternative.strip().split()[0])
    return packages


def project_version(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.MULTILINE)
    return match.group(1).strip()


class InstalledTree(unittest.TestCase):
    prefix = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="rizovo-install-")
        cls.prefix = os.path.join(cls.tmp, "usr")
        result = subprocess.run([ARGS.cmake, "--install", ARGS.build_dir, "--prefix", cls.prefix],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)
        cls.share = os.path.join(cls.prefix, "share")
        cls.entry_path = os.path.join(cls.share, "applications", APP_ID + ".desktop")
        cls.metainfo_path = os.path.join(cls.share, "metainfo", APP_ID + ".metainfo.xml")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def installed_files(self):
        found = set()
        for root, _dirs, files in os.walk(self.prefix):
            for file in files:
                found.add(os.path.relpath(os.path.join(root, file), self.prefix))
        return found

    def test_installs_exactly_the_application_files(self):
        expected = {
            "bin/rizovo",
            "share/applications/%s.desktop" % APP_ID,
            "share/metainfo/%s.metainfo.xml" % APP_ID,
            "share/dbus-1/interfaces/com.rizovo.Rizovo1.xml",
            "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
            "share/doc/rizovo/copyright",
            "share/doc/rizovo/changelog.gz",
            "share/man/man1/rizovo.1.gz",
        } | {"share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES}
        self.assertEqual(self.installed_files(), expected)
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/rizovo"), os.X_OK))

    def test_png_icons_have_the_size_of_their_folder(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.share, "icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
                self.assertEqual(png_size(path), (size, size))

    def test_desktop_entry_passes_its_validator(self):
        result = subprocess.run(["desktop-file-validate", self.entry_path], capture_output=True, text=True)
        # Warnings and hints count as failures too: the validator exits 0 for them.
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_metainfo_passes_its_validator(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", self.metainfo_path],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ", "errors or warnings:\n" + result.stdout)

    def test_dbus_interface_is_valid_introspection_data(self):
        path = os.path.join(self.share, "dbus-1/interfaces/com.rizovo.Rizovo1.xml")
        dtd = "/usr/share/xml/dbus-1/introspect.dtd"  # from libdbus-1-dev
        if not os.path.exists(dtd) or not shutil.which("xmllint"):
            self.skipTest("xmllint or the D-Bus introspection DTD is not installed")
        result = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", dtd, path],
                                capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        interface = ET.parse(path).getroot().find("interface")
        self.assertEqual(interface.get("name"), "com.rizovo.Rizovo1")

    def test_desktop_entry_fields(self):
        entry = read_desktop_entry(self.entry_path)
        self.assertEqual(entry["Exec"], "rizovo")
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", entry["Exec"].split()[0]), os.X_OK))
        self.assertEqual(entry["Categories"], "Utility;")
        # The main window's X11 class is the application name; taskbars group the window with the entry by it.
        self.assertEqual(entry["StartupWMClass"], "Rizovo")
        for key in ("Name", "Comment", "Name[ko]", "Comment[ko]"):
            with self.subTest(key=key):
                self.assertTrue(entry.get(key, "").strip())
        self.assertRegex(entry["Comment[ko]"], "[\uac00-\ud7a3]")

    def test_entry_icon_resolves_through_the_hicolor_theme(self):
        index_theme = "/usr/share/icons/hicolor/index.theme"
        if not os.path.isfile(index_theme):
            self.skipTest("hicolor-icon-theme is not installed")
        theme_dirs = hicolor_directories(index_theme)
        # Every folder we install into must be one the theme lists, or no lookup ever finds that icon.
        installed_dirs = {os.path.relpath(os.path.dirname(os.path.join(self.prefix, f)),
                                          os.path.join(self.share, "icons/hicolor"))
                          for f in self.installed_files() if f.startswith("share/icons/")}
        self.assertLessEqual(installed_dirs, set(theme_dirs))
        icon = read_desktop_entry(self.entry_path)["Icon"]
        self.assertEqual(icon, APP_ID)
        for size, expected_dir in [(16, "16x16"), (48, "48x48"), (512, "512x512"), (96, None), (1024, None)]:
            with self.subTest(size=size):
                found = lookup_icon(icon, size, [self.share], theme_dirs)
                self.assertIsNotNone(found)
                if expected_dir:
                    self.assertIn("/%s/apps/" % expected_dir, found)

    def test_metainfo_agrees_with_the_entry_and_the_version(self):
        root = ET.parse(self.metainfo_path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable[@type='desktop-id']"), APP_ID + ".desktop")
        self.assertEqual(root.findtext("project_license"), "MIT")
        self.assertIsNotNone(root.find("content_rating"))
        for tag in ("summary", "description/p"):
            with self.subTest(tag=tag):
                langs = {element.get(XML_LANG) for element in root.findall(tag)}
                self.assertLessEqual({None, "ko"}, langs)
        releases = root.findall("releases/release")
        self.assertTrue(releases)
        self.assertEqual(releases[0].get("version"), project_version(ARGS.build_dir))
        self.assertEqual(root.findtext("provides/binary"), "rizovo")

    def test_changelog_is_compressed_and_names_the_version(self):
        with gzip.open(os.path.join(self.share, "doc/rizovo/changelog.gz"), "rt", encoding="utf-8") as f:
            first = f.readline()
        self.assertRegex(first, r"^rizovo \(%s\) " % re.escape(project_version(ARGS.build_dir)))


class RuntimeDepends(unittest.TestCase):
    def test_every_imported_qml_module_is_a_dependency(self):
        depends = runtime_depends(os.path.join(ARGS.source_dir, "packaging", "runtime-depends"))
        imports = qml_imports(ARGS.source_dir)
        self.assertIn("QtQuick", imports)
        missing = sorted(debian_package_of_qml_module(m) for m in imports
                         if debian_package_of_qml_module(m) not in depends)
        self.assertEqual(missing, [], "add these to packaging/runtime-depends")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--cmake", default="cmake")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
