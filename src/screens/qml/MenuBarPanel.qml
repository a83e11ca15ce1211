import Rizovo
import QtQuick
import QtQuick.Layouts

// The tray's popover, 310 wide: the logo, "Rizovo" and the keypad link's pill; the usage content; and the two
// commands. `popover` is its controller (openMainWindow, quit).
Rectangle {
    id: root
    property var popover: null
    property var usageModel: typeof usage !== "undefined" ? usage : null
    property var presenter: typeof usagePresenter !== "undefined" ? usagePresenter : null

    implicitWidth: 310
    implicitHeight: column.implicitHeight + 24
    color: Palette.surface
    border.width: 1
    border.color: Palette.fade(Palette.primary, 0.12)

    Accessible.role: Accessible.Pane
    Accessible.name: "Rizovo"

    FontScope {
        anchors.fill: parent

        ColumnLayout {
            id: column
            x: 12
            y: 12
            width: root.width - 24
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                spacing: 10
                RizovoLogo { size: 26 }
                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: "Rizovo"
                    font.family: Palette.roundedFontFamily
                    font.pixelSize: 14
                    font.bold: true
                    color: Palette.primary
                }
                Item { Layout.fillWidth: true }
                StatusPill {}
            }

            Rectangle {
                Accessible.ignored: true
                Layout.fillWidth: true
                implicitHeight: 1
                color: Palette.fade(Palette.primary, 0.1)
            }

            UsageContentView {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                usage: root.usageModel
                presenter: root.presenter
            }

            Rectangle {
                Accessible.ignored: true
                Layout.fillWidth: true
                implicitHeight: 1
                color: Palette.fade(Palette.primary, 0.1)
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                MenuPanelButton {
                    objectName: "openButton"
                    Layout.fillWidth: true
                    title: "Rizovo 열기"
                    systemImage: "macwindow"
                    onClicked: if (root.popover) root.popover.openMainWindow()
                }
                MenuPanelButton {
                    objectName: "quitButton"
                    Layout.fillWidth: true
                    title: "종료"
                    systemImage: "power"
                    onClicked: if (root.popover) root.popover.quit()
                }
            }
        }
    }
}
