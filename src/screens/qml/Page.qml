import Rizovo
import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts

// The frame of every screen: the title (28-point bold rounded) over the subtitle, the keypad link's pill on the
// right, then the content, in a column with spacing 24. Scrolls vertically when `scrolls` is set.
Item {
    id: page
    property string title
    property string subtitle
    property bool scrolls: false
    default property alias content: column.data

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        interactive: page.scrolls
        contentWidth: width
        contentHeight: page.scrolls ? column.implicitHeight + 38 + 30 : height
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: ScrollBarStyle {
            // A page that does not scroll has no scroll bar to offer; one that does names it after the page.
            Accessible.ignored: !page.scrolls
            Accessible.name: page.title
            policy: page.scrolls ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: 34
            y: 38
            width: flick.width - 68
            height: page.scrolls ? implicitHeight : flick.height - 38 - 30
            spacing: 24

            RowLayout {
                objectName: "pageHeader"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8

                ColumnLayout {
                    spacing: 5
                    Layout.alignment: Qt.AlignTop
                    Text {
                        objectName: "pageTitle"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: page.title
                        font.family: Palette.roundedFontFamily
                        font.pixelSize: 28
                        font.bold: true
                        color: Palette.primary
                    }
                    Text {
                        objectName: "pageSubtitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: text.length === 0
                        text: page.subtitle
                        visible: text.length > 0
                        font.pixelSize: 13
                        color: Palette.secondary
                    }
                }

                Item { Layout.fillWidth: true }

                StatusPill {
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
