import Rizovo
import QtQuick
import QtQuick.Templates as T

// A thin vertical scroll bar in the palette's colours, built on the template alone so that no Qt Quick
// Controls style has to load with the screens. The handle widens while hovered or dragged; with the policy
// AsNeeded it shows only while the view moves.
T.ScrollBar {
    id: bar
    hoverEnabled: true
    padding: 2
    minimumSize: 0.08
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    visible: policy !== T.ScrollBar.AlwaysOff && size < 1.0

    contentItem: Rectangle {
        implicitWidth: bar.hovered || bar.pressed ? 8 : 5
        implicitHeight: implicitWidth
        radius: width / 2
        color: Palette.fade(Palette.primary, bar.pressed ? 0.45 : 0.28)
        opacity: bar.policy === T.ScrollBar.AlwaysOn || bar.active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
