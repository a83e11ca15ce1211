import Rizovo
import QtQuick
import QtQuick.Layouts

// The card container: padding, a rounded surface with a faint outline and a faint shadow. Children are laid
// out in a column. Assistive technology sees a group; a screen names it with `Accessible.name` where the card
// has a heading of its own.
Item {
    id: root
    Accessible.role: Accessible.Grouping
    property real padding: 16
    property real cornerRadius: 20
    default property alias content: column.data
    property alias spacing: column.spacing

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    Rectangle {
        Accessible.ignored: true
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: root.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.03)
    }

    Rectangle {
        Accessible.ignored: true
        anchors.fill: parent
        radius: root.cornerRadius
        color: Palette.surface
        border.width: 1
        border.color: Palette.fade(Palette.primary, 0.06)
        antialiasing: true
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: root.padding
        spacing: 0
    }
}
