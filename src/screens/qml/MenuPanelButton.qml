import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// A command of the tray's popover: its symbol and title across the whole width, on a grey rounded highlight
// while the pointer is over it.
T.Button {
    id: control
    property string title
    property string systemImage
    readonly property bool isHovering: hovered

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    leftPadding: 8
    rightPadding: 8
    topPadding: 7
    bottomPadding: 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    background: Rectangle {
        Accessible.ignored: true
        radius: 8
        color: control.isHovering || control.visualFocus ? Palette.fade(Palette.grey, 0.16) : "transparent"
        antialiasing: true
    }

    contentItem: RowLayout {
        spacing: 10
        SymbolIcon {
            name: control.systemImage
            size: 18
            Layout.preferredWidth: 18
        }
        Text {
            text: control.title
            font.pixelSize: 13
            color: Palette.primary
            Layout.fillWidth: true
            opacity: control.down ? 0.7 : 1
        }
    }
}
