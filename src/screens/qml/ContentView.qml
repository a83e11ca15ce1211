import Rizovo
import QtQuick
import QtQuick.Layouts

// The root view of the main window: the sidebar, a thin rule, and the screen of the selected tab. A screen is
// built afresh each time its tab is selected.
Rectangle {
    id: root
    implicitWidth: 1080
    implicitHeight: 760
    color: Palette.windowBackground

    Component.onCompleted: showSelectedScreen()

    FontScope {
        anchors.fill: parent

        RowLayout {
            anchors.fill: parent
            spacing: 0

            SidebarView {
                objectName: "sidebar"
                Layout.fillHeight: true
                Layout.preferredWidth: 240
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: Palette.fade(Palette.primary, 0.08)
            }

            Loader {
                id: screen
                objectName: "screenLoader"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    function showSelectedScreen() {
        screen.source = ""
        screen.source = shell.screenUrl(shell.selection)
    }

    Connections {
        target: shell
        function onSelectionChanged() { root.showSelectedScreen() }
    }
}
