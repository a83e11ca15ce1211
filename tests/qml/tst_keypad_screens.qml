import Rizovo
import QtQuick
import QtTest

// The keycap matching, devices and settings screens over a real keypad link (`stage`), driven through what
// assistive technology sees (`a11y`).
Item {
    id: top
    width: 1080
    height: 900

    Component { id: keycapComponent; KeycapMatchView { anchors.fill: parent; link: stage.link } }
    Component { id: devicesComponent; DevicesView { anchors.fill: parent; link: stage.link } }
    Component { id: settingsComponent; SettingsView { anchors.fill: parent } }

    TestCase {
        name: "KeypadScreens"
        when: windowShown

        function init() {
            stage.reset()
        }

        function make(component) {
            const item = createTemporaryObject(component, top)
            verify(item)
            return item
        }

        function press(item) {
            verify(item, "control exists")
            verify(a11y.doAction(item, "Press"), "press action of " + item)
        }

        function nameOf(item) {
            return a11y.describe(item).name
        }

        // Every node a screen reader reaches has a name; only containers (cards) and the scroll bar may go
        // without one.
        function test_noNamelessNodes_data() {
            return [
                { tag: "keycap matching", component: keycapComponent },
                { tag: "devices", component: devicesComponent },
                { tag: "settings", component: settingsComponent },
            ]
        }

        function test_noNamelessNodes(data) {
            stage.connectKeypad()
            const nodes = a11y.exposedNodes(make(data.component))
            verify(nodes.length > 10, nodes.length + " nodes")
            for (const node of nodes) {
                // The page's scroll bar is named by nothing but its role.
                if (node.role === Accessible.Grouping || node.role === Accessible.ScrollBar)
                    continue
                verify(node.name.length > 0, "nameless node of role " + node.role + " (" + node.item + ")")
                if (node.role === Accessible.Button)
                    verify(node.actions.indexOf("Press") >= 0, node.name + " can be pressed")
            }
        }

        // ---- keycap matching ----

        function test_guidedMatchingThroughTheScreen() {
            stage.connectKeypad()
            const view = make(keycapComponent)
            const cap5 = findChild(view, "keycap_5")
            compare(a11y.describe(cap5).role, Accessible.Button)
            compare(nameOf(cap5), "5, 미설정")

            press(findChild(view, "startButton"))
            compare(nameOf(findChild(view, "keycap_1")), "1, 키를 눌러주세요")
            const raws = [31, 17, 4, 88, 2, 60, 9, 13, 71, 5, 40, 22, 3, 99, 14, 50]
            for (let i = 0; i < 16; ++i) {
                compare(nameOf(findChild(view, "matchHeading")), "키패드에서 " + (i + 1) + "번 자리의 버튼을 눌러주세요")
                stage.press(raws[i])
            }
            compare(nameOf(findChild(view, "matchHeading")), "번호를 고른 뒤, 그 자리의 실제 버튼을 눌러요")
            verify(findChild(view, "startButton").visible)
            verify(!findChild(view, "cancelButton").visible)
            for (let p = 1; p <= 16; ++p)
                compare(nameOf(findChild(view, "keycap_" + p)), p + ", 키패드 " + raws[p - 1] + "번")

            // Pressing a keycap listens there; the raw number moves there from its old place.
            press(findChild(view, "keycap_5"))
            stage.press(31)
            compare(nameOf(findChild(view, "keycap_5")), "5, 키패드 31번")
            compare(nameOf(findChild(view, "keycap_1")), "1, 미설정")

            press(findChild(view, "resetButton"))
            for (let q = 1; q <= 16; ++q)
                compare(nameOf(findChild(view, "keycap_" + q)), q + ", 미설정")
        }

        // ---- devices ----

        function test_connectedKeypadAndItsRename() {
            stage.connectKeypad()
            stage.press(3)
            stage.press(3)
            const view = make(devicesComponent)
            const editor = findChild(view, "headerNameEditor")
            compare(nameOf(findChild(editor, "deviceName")), "VER32-Iviziz")
            compare(findChild(view, "reconnectButton").text, "다시 연결")
            verify(findChild(view, "disconnectButton").visible)
            compare(nameOf(findChild(findChild(view, "pressesRow"), "infoValue")), "2회")

            // Renamed, then renamed to blank: the advertised name again.
            press(findChild(editor, "renameButton"))
            const field = findChild(editor, "nameField")
            verify(field.visible)
            field.text = "  책상 키패드 "
            field.textEdited()
            press(findChild(editor, "saveNameButton"))
            compare(nameOf(findChild(editor, "deviceName")), "책상 키패드")
            press(findChild(editor, "renameButton"))
            compare(field.text, "책상 키패드")
            field.text = "   "
            field.textEdited()
            press(findChild(editor, "saveNameButton"))
            compare(nameOf(findChild(editor, "deviceName")), "VER32-Iviziz")
            verify(!field.visible)

            // The connected keypad's row has the badge and no forget button.
            const rows = findChildren(view, "rememberedRow")
            compare(rows.length, 1)
            verify(!findChild(rows[0], "forgetButton").visible)
        }

        function findChildren(item, objectName) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === objectName)
                    found.push(child)
                found = found.concat(findChildren(child, objectName))
            }
            return found
        }

        function test_noLinkPossibleSaysWhy() {
            const view = make(devicesComponent)
            stage.setPowered(false)
            compare(nameOf(findChild(view, "noDeviceHeading")), "연결된 기기 없음")
            compare(nameOf(findChild(view, "headerDetail")), "블루투스가 꺼져 있어요")
            compare(findChild(view, "reconnectButton").text, "연결하기")
            verify(!findChild(view, "disconnectButton").visible, "nothing to disconnect")
            compare(nameOf(findChild(view, "signalBars")), "신호 없음")
            stage.setPowered(true)
            compare(nameOf(findChild(view, "headerDetail")), "VER32-Iviziz를 찾는 중이에요…")
            verify(findChild(view, "disconnectButton").visible, "a scan can be stopped")
        }

        function test_unknownKeypadConnectsOnlyOnItsButton() {
            stage.connectKeypad()
            stage.dropKeypad()
            const view = make(devicesComponent)
            stage.hearUnknownKeypad()
            const button = findChild(view, "connectNewButton")
            verify(button)
            compare(nameOf(button), "이 키패드 연결")
            compare(stage.connectRequestsOfUnknown(), 0)
            press(button)
            compare(stage.connectRequestsOfUnknown(), 1)
            stage.completeUnknownConnection()
            tryVerify(() => findChild(view, "connectNewButton") === null)
            compare(findChildren(view, "rememberedRow").length, 2)
            // The keypad remembered before is not connected now: it may be forgotten.
            verify(findChildren(view, "rememberedRow").some(row => findChild(row, "forgetButton").visible))
        }

        // ---- settings ----

        function test_resetAsksFirst() {
            const view = make(settingsComponent)
            stage.bindSample(3)
            stage.bindSample(7)
            const dialog = findChild(view, "resetDialog")
            verify(!dialog.visible)

            press(findChild(view, "resetButton"))
            verify(dialog.visible)
            compare(a11y.describe(dialog).role, Accessible.Dialog)
            compare(nameOf(dialog), "모든 키의 연결을 지울까요?")
            const buttons = a11y.exposedNodes(dialog).filter(n => n.role === Accessible.Button).map(n => n.name)
            compare(buttons, ["취소", "모두 지우기"])
            press(findChild(view, "cancelResetButton"))
            verify(!dialog.visible)
            compare(stage.bindingCount(), 2)

            press(findChild(view, "resetButton"))
            press(findChild(view, "confirmResetButton"))
            verify(!dialog.visible)
            compare(stage.bindingCount(), 0)
        }

        function test_pictureButtons() {
            const view = make(settingsComponent)
            const remove = findChild(view, "removePictureButton")
            verify(!remove.visible)
            const before = stage.chooserRequests()
            press(findChild(view, "choosePictureButton"))
            compare(stage.chooserRequests(), before + 1)
            stage.answerChooser(stage.samplePicture())
            // The picture is scaled and stored off the GUI thread: the button follows when that is done.
            tryVerify(() => remove.visible)
            press(remove)
            tryVerify(() => !remove.visible)
        }

        function test_nameIsStoredOnEveryKeystroke() {
            const view = make(settingsComponent)
            const field = findChild(view, "nameField")
            compare(nameOf(field), "이름")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            compare(profile.name, "")
            keyClick("A")
            compare(profile.name, "A")
            profile.name = "User"
        }

        function test_keySendingRow() {
            const view = make(settingsComponent)
            const status = findChild(view, "keySendingStatus")
            const button = findChild(view, "keySendingButton")
            stage.setKeysAvailable(false)
            tryCompare(status, "text", "사용 불가 — XTEST 없음")
            verify(button.visible)
            compare(nameOf(button), "다시 확인")
            // Sending becomes possible elsewhere: the row follows within a second.
            stage.setKeysAvailable(true)
            tryCompare(status, "text", "사용 가능 — 단축키를 보낼 수 있어요", 3000)
            verify(!button.visible)
            const backend = findChild(view, "keySendingBackend")
            verify(backend.visible)
            compare(backend.text, "보내는 방식: fake")
            // A portal desktop whose layout lacks some characters: the row names them.
            const unsendable = findChild(view, "keySendingUnsendable")
            verify(!unsendable.visible)
            stage.setUnsendable("ß€")
            tryCompare(unsendable, "text", "이 데스크톱의 자판으로는 보낼 수 없는 글자: ß€")
            verify(unsendable.visible)
            stage.setUnsendable("")
            tryVerify(function() { return !unsendable.visible })
        }
    }
}
