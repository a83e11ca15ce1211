import Rizovo
import QtQuick
import QtQuick.Layouts

// The chosen application or file of an editor: its icon and name, or `emptyText` when nothing is chosen,
// followed by the editor's buttons (the children).
RowLayout {
    id: root
    property string name
    property string icon
    property string emptyText
    default property alias buttons: buttonRow.data

    spacing: 10
    Layout.fillWidth: true

    Image {
        Accessible.ignored: true
        visible: root.name.length > 0
        source: root.icon
        sourceSize: Qt.size(28, 28)
        Layout.preferredWidth: 28
        Layout.preferredHeight: 28
        asynchronous: false
        cache: false
    }
    Text {
        objectName: "chosenName"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.name.length > 0 ? root.name : root.emptyText
        font.pointSize: 13.5 * 0.75
        font.weight: root.name.length > 0 ? Font.DemiBold : Font.Normal
        color: root.name.length > 0 ? Palette.primary : Palette.secondary
        elide: Text.ElideMiddle
        Layout.fillWidth: true
    }
    Row {
        id: buttonRow
        spacing: 8
    }
}
