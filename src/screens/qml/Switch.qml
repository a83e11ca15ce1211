import Rizovo
import QtQuick
import QtQuick.Templates as T

// A switch in the window's look: a capsule track filled with the signal green when on. Give it a name
// (`Accessible.name`): it shows no text of its own.
T.Switch {
    id: control
    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    hoverEnabled: true

    // A check box to assistive technology. Its press and toggle actions flip it the way a click does and emit
    // `toggled`, which is what owners listen to (the default action would only set `checked`).
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: toggleAsUser()
    Accessible.onToggleAction: toggleAsUser()

    function toggleAsUser() {
        if (!enabled)
            return
        toggle()
        toggled()
    }

    indicator: Rectangle {
        Accessible.ignored: true
        width: control.width
        height: control.height
        radius: height / 2
        color: control.checked ? Palette.green : Palette.fade(Palette.primary, 0.16)
        antialiasing: true

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.12)
            antialiasing: true
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
