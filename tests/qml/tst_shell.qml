import Rizovo
import QtQuick
import QtTest
import QtQuick.Templates as T

Item {
    id: top
    width: 1080
    height: 760

    Component {
        id: contentComponent
        ContentView { anchors.fill: parent }
    }

    // The window inside a control of another face: what the platform's default face is to a real window.
    Component {
        id: foreignFaceComponent
        T.Control {
            property alias content: inner
            anchors.fill: parent
            font.family: "Serif"
            ContentView { id: inner; anchors.fill: parent }
        }
    }

    TestCase {
        name: "Shell"
        when: windowShown

        property var content

        function init() {
            shell.selection = "test"
            content = createTemporaryObject(contentComponent, top)
            verify(content)
        }

        function row(raw) {
            const item = findChild(content, "sidebarRow_" + raw)
            verify(item, "row " + raw)
            return item
        }

        function test_controlsDrawInTheApplicationFace() {
            // Controls take their font from the control above them, else from the platform's default face,
            // never from the application font that Text items use: the window hands its face down.
            verify(Palette.fontFamily !== "Serif")
            const window = createTemporaryObject(foreignFaceComponent, top).content
            compare(findChild(window, "sidebarRow_test").font.family, Palette.fontFamily)
            mouseClick(findChild(window, "sidebarRow_ai"))
            const deckRow = findChild(window, "deckRow_newChat")
            verify(deckRow, "a deck action row")
            compare(deckRow.font.family, Palette.fontFamily)
        }

        function test_switchingTabsUpdatesTheSelectionAtOnce() {
            // The next key press is handled after the click; by then the shell must hold the new tab.
            mouseClick(row("keycap"))
            compare(shell.selection, "keycap")
            verify(row("keycap").isSelected)
            verify(!row("test").isSelected)

            mouseClick(row("devices"))
            compare(shell.selection, "devices")
            tryCompare(findChild(content, "pageTitle"), "text", "기기 관리")
        }

        function test_profileButtonSelectsSettings() {
            const button = findChild(content, "userButton")
            verify(button)
            verify(!button.isSelected)
            mouseClick(button)
            compare(shell.selection, "settings")
            verify(button.isSelected)
            verify(row("settings").isSelected)
        }

        function test_emptyNameShowsUser() {
            profile.name = "  "
            compare(findChild(content, "userName").text, "User")
            profile.name = " 민지 "
            compare(findChild(content, "userName").text, "민지")
            profile.name = "User"
        }
    }
}
