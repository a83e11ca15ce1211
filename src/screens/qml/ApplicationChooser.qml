import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The application chooser: the installed applications with their icons and names, a filter field, "취소" and
// "선택". Choosing emits `chosen(path)` with the entry's path; cancelling emits nothing. The list is read
// when the chooser opens (off the main thread); icons load as rows come into view.
T.Popup {
    id: popup
    signal chosen(string path)
    property string selectedPath

    // A popup in the overlay has no control above it to take the application font from.
    font.family: Palette.fontFamily
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 460
    height: Math.min(560, parent ? parent.height - 80 : 560)
    padding: 20

    onAboutToShow: {
        selectedPath = ""
        filterField.text = ""
        applications.services = null
        applications.services = bindingServices
        filterField.forceActiveFocus()
    }

    function accept() {
        if (selectedPath.length === 0)
            return
        const path = selectedPath
        close()
        chosen(path)
    }

    ApplicationChooserModel {
        id: applications
        filter: filterField.text
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    background: Rectangle {
        Accessible.ignored: true
        radius: 16
        color: Palette.surface
        border.width: 1
        border.color: Palette.fade(Palette.primary, 0.10)
    }

    contentItem: ColumnLayout {
        objectName: "applicationChooser"
        Accessible.role: Accessible.Dialog
        Accessible.name: message.text
        spacing: 12

        Text {
            id: message
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: "키에 연결할 앱을 선택하세요"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Palette.primary
        }

        TextFieldBox {
            id: filterField
            objectName: "applicationFilter"
            placeholderText: "이름으로 찾기"
            Layout.fillWidth: true
            Keys.onDownPressed: list.forceActiveFocus()
            onAccepted: if (applications.count === 1) { popup.selectedPath = applications.pathAt(0); popup.accept() }
        }

        ListView {
            id: list
            objectName: "applicationList"
            Accessible.role: Accessible.List
            Accessible.name: message.text
            clip: true
            model: applications
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: T.ItemDelegate {
                id: row
                required property string name
                required property string path
                required property string iconUrl
                readonly property bool isSelected: popup.selectedPath === path
                objectName: "applicationRow_" + name
                width: ListView.view.width
                implicitHeight: 40
                leftPadding: 10
                rightPadding: 10
                hoverEnabled: true
                checkable: false
                highlighted: isSelected
                onClicked: popup.selectedPath = path
                onDoubleClicked: { popup.selectedPath = path; popup.accept() }
                Accessible.name: name
                Accessible.selectable: true
                Accessible.selected: isSelected
                Accessible.onPressAction: clicked()

                background: Rectangle {
                    Accessible.ignored: true
                    radius: 8
                    color: row.isSelected ? Palette.fade(Palette.primary, 0.12)
                         : row.hovered ? Palette.fade(Palette.primary, 0.05) : "transparent"
                }
                contentItem: Item {
                    RowLayout {
                        anchors.fill: parent
                        spacing: 10
                        Image {
                            Accessible.ignored: true
                            source: row.iconUrl
                            sourceSize: Qt.size(24, 24)
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            asynchronous: false
                        }
                        Text {
                            text: row.name
                            font.pixelSize: 13
                            font.weight: row.isSelected ? Font.DemiBold : Font.Normal
                            color: Palette.primary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            Text {
                anchors.centerIn: parent
                visible: applications.count === 0
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
                text: applications.loading ? "불러오는 중…" : "앱이 없어요"
                font.pixelSize: 13
                color: Palette.secondary
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PillButtonStyle {
                objectName: "applicationCancel"
                text: "취소"
                onClicked: popup.close()
            }
            PillButtonStyle {
                objectName: "applicationAccept"
                text: "선택"
                prominent: true
                enabled: popup.selectedPath.length > 0
                onClicked: popup.accept()
            }
        }
    }
}
