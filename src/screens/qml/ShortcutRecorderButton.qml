import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// Records a keyboard shortcut for one position: the main button shows the shortcut ("등록" without one) and
// listens for the next key when pressed ("키를 누르세요…" on orange); the clear button removes the shortcut and
// is there only while the position holds one. The recording itself is `shortcutRecorder`'s.
RowLayout {
    id: root
    property int position
    /// The display of the position's shortcut; empty when its binding is no shortcut.
    property string display
    readonly property bool isRecording: shortcutRecorder !== null && shortcutRecorder.recordingPosition === position

    spacing: 6

    T.Button {
        id: main
        objectName: "recorderButton"
        text: root.isRecording ? "키를 누르세요…" : (root.display.length > 0 ? root.display : "등록")
        hoverEnabled: true
        font.pointSize: 12.5 * 0.75 // 12.5 px at 96 dpi
        font.weight: Font.DemiBold
        font.family: "monospace"
        leftPadding: 12
        rightPadding: 12
        topPadding: 6
        bottomPadding: 6
        implicitWidth: Math.max(104, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        opacity: down ? 0.7 : 1

        // Named by what it shows; while it listens it says so.
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: if (shortcutRecorder) shortcutRecorder.toggle(root.position, main)

        contentItem: Text {
            text: main.text
            font: main.font
            color: root.isRecording ? "white" : Palette.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
        }
        background: Rectangle {
            Accessible.ignored: true
            radius: 9
            antialiasing: true
            color: root.isRecording ? Palette.orange : Palette.fade(Palette.primary, main.hovered ? 0.12 : 0.08)
        }
    }

    T.Button {
        id: clearButton
        objectName: "clearButton"
        readonly property bool available: root.display.length > 0
        enabled: available
        opacity: available ? (down ? 0.7 : 1) : 0
        hoverEnabled: true
        implicitWidth: 22
        implicitHeight: 22
        T.ToolTip.text: "단축키 해제"
        T.ToolTip.visible: hovered && available
        T.ToolTip.delay: 600
        // An icon named by its help text; left out while there is nothing to clear.
        Accessible.role: Accessible.Button
        Accessible.name: "단축키 해제"
        Accessible.ignored: !available
        Accessible.onPressAction: if (available) clicked()
        onClicked: if (shortcutRecorder) shortcutRecorder.clear(root.position)

        contentItem: SymbolIcon {
            name: "xmark.circle.fill"
            size: 20
            color: Palette.secondary
        }
        background: Item {}
    }
}
