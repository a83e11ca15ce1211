import Rizovo
import QtQuick
import QtQuick.Layouts

// The fixed sidebar: logo and name, one row per tab, and the profile button at the foot. Writes
// `shell.selection`.
Rectangle {
    id: root
    implicitWidth: 240
    color: Palette.sidebar

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: 11
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 34
            Layout.bottomMargin: 20

            RizovoLogo {
                size: 34
            }
            Text {
                text: "Rizovo"
                font.family: Palette.roundedFontFamily
                font.pixelSize: 17
                font.bold: true
                color: Palette.primary
            }
        }

        ColumnLayout {
            objectName: "tabList"
            // The rows form one page tab list, so the tabs are announced as "n of 8".
            Accessible.role: Accessible.PageTabList
            spacing: 3
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.fillWidth: true

            Repeater {
                model: shell.tabs
                SidebarRow {
                    objectName: "sidebarRow_" + modelData.rawValue
                    symbol: modelData.symbol
                    title: modelData.title
                    isSelected: shell.selection === modelData.rawValue
                    Layout.fillWidth: true
                    onClicked: shell.selection = modelData.rawValue
                }
            }
        }

        Item { Layout.fillHeight: true }

        UserButton {
            objectName: "userButton"
            isSelected: shell.selection === "settings"
            avatar: profile ? profile.avatarSource : ""
            name: profile ? profile.displayName : "User"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 14
            onClicked: shell.selection = "settings"
        }
    }
}
