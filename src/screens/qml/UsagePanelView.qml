import Rizovo
import QtQuick

// The floating usage panel: the usage content on a rounded surface, 330 wide. Where the desktop composites,
// the window is translucent and a soft shadow is drawn in its margin (no blur under the software renderer);
// otherwise the panel is an opaque square.
Item {
    id: root
    // The usage model and its presenter, from the engine unless a test or preview hands others.
    property var usageModel: typeof usage !== "undefined" ? usage : null
    property var presenter: typeof usagePresenter !== "undefined" ? usagePresenter : null
    property bool translucent: false
    property int shadowMargin: 14
    readonly property int margin: translucent ? shadowMargin : 0
    readonly property real corner: translucent ? 20 : 0

    implicitWidth: 330 + 2 * margin
    implicitHeight: content.implicitHeight + 36 + 2 * margin

    Accessible.role: Accessible.Pane
    Accessible.name: "Claude 사용량"

    Repeater {
        model: root.translucent ? 5 : 0
        Rectangle {
            Accessible.ignored: true
            required property int index
            x: root.margin - (index + 1) * 2
            y: root.margin - (index + 1) * 2 + 3
            width: root.width - 2 * x
            height: root.height - 2 * (root.margin - (index + 1) * 2)
            radius: root.corner + (index + 1) * 2
            color: Qt.rgba(0, 0, 0, 0.045 - index * 0.007)
            antialiasing: true
        }
    }

    Rectangle {
        id: surface
        objectName: "panelSurface"
        anchors.fill: parent
        anchors.margins: root.margin
        radius: root.corner
        color: Palette.surface
        border.width: 1
        border.color: Palette.fade(Palette.primary, 0.08)
        antialiasing: true
        clip: true

        FontScope {
            anchors.fill: parent

            UsageContentView {
                id: content
                x: 18
                y: 18
                width: parent.width - 36
                usage: root.usageModel
                presenter: root.presenter
            }
        }
    }
}
