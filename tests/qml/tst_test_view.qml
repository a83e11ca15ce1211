import Rizovo
import QtQuick
import QtTest

// The "적용 테스트" screen: the click rule with both switches, the 200 ms light of two quick clicks, the
// last-key card for each kind of binding and after a press made before the screen was opened.
Item {
    id: top
    width: 1080
    height: 900

    Component {
        id: viewComponent
        TestView { anchors.fill: parent }
    }

    TestCase {
        name: "TestView"
        when: windowShown

        function init() {
            screens.reset()
            keys.reset()
        }

        function make() {
            const view = createTemporaryObject(viewComponent, top)
            verify(view)
            return view
        }

        function cell(view, position) {
            const item = findChild(view, "keyCell_" + position)
            verify(item, "cell " + position)
            return item
        }

        function test_clickRunsOnlyWithBothSwitches_data() {
            return [
                { tag: "both on", runsActions: true, testRunsActions: true, calls: ["runMacro typeText 안녕하세요"] },
                { tag: "test switch off", runsActions: true, testRunsActions: false, calls: [] },
                { tag: "run switch off", runsActions: false, testRunsActions: true, calls: [] },
            ]
        }
        function test_clickRunsOnlyWithBothSwitches(data) {
            screens.bind(6, "macro")
            bindings.runsActions = data.runsActions
            const view = make()
            // The screen's own switch is the store's test switch.
            if (data.testRunsActions)
                mouseClick(findChild(findChild(view, "testRunsActionsRow"), "toggleSwitch"))
            compare(bindings.testRunsActions, data.testRunsActions)
            mouseClick(cell(view, 6))
            compare(screens.calls().map(c => c.replace(/ false$/, "")), data.calls)
            // Either way the cell lights and becomes the last key.
            verify(cell(view, 6).lit)
            compare(findChild(view, "lastKeySentence").text, "매크로가 연결돼 있어요")
        }

        function test_twoQuickClicksLeaveOnlyTheSecondLit() {
            const view = make()
            mouseClick(cell(view, 1))
            mouseClick(cell(view, 2))
            const second = Date.now()
            verify(!cell(view, 1).lit)
            verify(cell(view, 2).lit)
            // Never cleared before 200 ms after the second click, whatever the first click's time did.
            tryVerify(() => !cell(view, 2).lit, 5000)
            verify(Date.now() - second >= 200, "cleared after " + (Date.now() - second) + " ms")
            verify(!cell(view, 1).lit)
            compare(findChild(view, "lastKeyTile").color, Palette.ink)
        }

        function test_lastKeyCardPerKind_data() {
            return [
                { tag: "shortcut", kind: "shortcut", sentence: "단축키가 연결돼 있어요", title: "⇧⌘4" },
                { tag: "deck", kind: "rura", sentence: "AI 기능이 연결돼 있어요", title: "새 채팅" },
                { tag: "macro", kind: "macro", sentence: "매크로가 연결돼 있어요", title: "입력 · 안녕하세요" },
                { tag: "link", kind: "link", sentence: "링크가 연결돼 있어요", title: "음소거 켜기/끄기" },
                { tag: "nothing bound", kind: "", sentence: "", headline: "연결된 동작 없음" },
            ]
        }
        function test_lastKeyCardPerKind(data) {
            if (data.kind.length > 0)
                screens.bind(9, data.kind)
            const view = make()
            compare(findChild(view, "lastKeyHeadline").text, "아직 눌린 키가 없어요")
            keys.press(9)
            compare(findChild(view, "lastKeySentence").text, data.sentence)
            verify(cell(view, 9).lit)
            if (data.headline) {
                compare(findChild(view, "lastKeyHeadline").text, data.headline)
                verify(findChild(view, "lastKeyHeadline").visible)
                compare(cell(view, 9).Accessible.name, "키 9 미지정")
            } else {
                verify(!findChild(view, "lastKeyHeadline").visible)
                if (data.kind !== "rura" && data.kind !== "link")
                    compare(findChild(view, "lastKeyTitle").text, data.title)
                compare(cell(view, 9).Accessible.name, "키 9 " + findChild(view, "lastKeyTitle").text)
            }
            // A keypad press runs nothing from the screen itself: that is the dispatch's business.
            compare(screens.calls(), [])
        }

        function test_lastKeyShownWhenTheTabOpens() {
            screens.bind(3, "shortcut")
            keys.press(3)
            const view = make()
            compare(findChild(view, "lastKeySentence").text, "단축키가 연결돼 있어요")
            compare(view.lastPosition, 3)
        }
    }
}
