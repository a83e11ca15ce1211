import Rizovo
import QtQuick
import QtTest

// The "단축키 지정" screen: subtitles per kind, the recorder's look and texts, the clear button, the keypad
// light of a row, and the banner about sending keys.
Item {
    id: top
    width: 1080
    height: 1400

    Component {
        id: viewComponent
        ShortcutsView { anchors.fill: parent }
    }

    TestCase {
        name: "ShortcutsView"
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
        function row(view, position) {
            const item = findChild(view, "shortcutRow_" + position)
            verify(item, "row " + position)
            return item
        }

        function test_subtitlePerKind_data() {
            return [
                { tag: "nothing", kind: "", subtitle: "지정된 동작 없음", button: "등록", clear: false },
                { tag: "shortcut", kind: "shortcut", subtitle: "키보드 단축키를 전송해요", button: "⇧⌘4", clear: true },
                { tag: "deck", kind: "rura", subtitle: "AI 기능 · 새 채팅 (단축키를 등록하면 대체돼요)", button: "등록",
                  clear: false },
                { tag: "macro", kind: "macro", subtitle: "매크로 · 입력 · 안녕하세요 (단축키를 등록하면 대체돼요)",
                  button: "등록", clear: false },
                { tag: "link", kind: "link", subtitle: "연결 · 음소거 켜기/끄기 (단축키를 등록하면 대체돼요)", button: "등록",
                  clear: false },
            ]
        }
        function test_subtitlePerKind(data) {
            if (data.kind.length > 0)
                screens.bind(5, data.kind)
            const view = make()
            const r = row(view, 5)
            compare(findChild(r, "rowSubtitle").text, data.subtitle)
            compare(findChild(r, "recorderButton").text, data.button)
            compare(findChild(r, "recorderButton").Accessible.name, data.button)
            const clear = findChild(r, "clearButton")
            compare(clear.enabled, data.clear)
            compare(clear.opacity > 0, data.clear)
        }

        function test_recordingReplacesAMacroAndUpdatesTheRow() {
            screens.bind(2, "macro")
            const view = make()
            const button = findChild(row(view, 2), "recorderButton")
            mouseClick(button)
            compare(button.text, "키를 누르세요…")
            compare(button.Accessible.name, "키를 누르세요…")
            screens.pressKey(40, 0x40000 | 0x20000, "k")
            compare(button.text, "⌃⇧K")
            compare(findChild(row(view, 2), "rowSubtitle").text, "키보드 단축키를 전송해요")
            verify(findChild(row(view, 2), "clearButton").enabled)
            mouseClick(findChild(row(view, 2), "clearButton"))
            compare(button.text, "등록")
            compare(findChild(row(view, 2), "rowSubtitle").text, "지정된 동작 없음")
        }

        function test_clickOnTheListeningButtonStopsIt() {
            const view = make()
            const button = findChild(row(view, 4), "recorderButton")
            mouseClick(button)
            compare(shortcutRecorder.recordingPosition, 4)
            mouseClick(button)
            compare(shortcutRecorder.recordingPosition, 0)
            compare(button.text, "등록")
        }

        function test_keypadPressLightsItsRow() {
            const view = make()
            keys.press(7)
            verify(row(view, 7).lit)
            verify(!row(view, 6).lit)
            tryVerify(() => !row(view, 7).lit, 5000)
            compare(screens.calls(), [])
        }

        function test_banner_data() {
            return [
                { tag: "keys can be sent", available: true, canAsk: false },
                { tag: "the desktop can be asked", available: false, canAsk: true, button: "권한 허용",
                  cause: "데스크톱의 원격 입력 권한이 필요해요. ‘권한 허용’을 누른 뒤 뜨는 창에서 허용해 주세요.", requests: 1 },
                { tag: "nothing to ask", available: false, canAsk: false, button: "다시 확인",
                  cause: "X 서버에 XTEST 확장이 없어서 키 입력을 보낼 수 없어요.", requests: 0 },
            ]
        }
        function test_banner(data) {
            screens.setKeySending(data.available, data.canAsk)
            const view = make()
            const banner = findChild(view, "accessibilityBanner")
            compare(banner.visible, !data.available)
            if (data.available)
                return
            compare(findChild(banner, "bannerCause").text, data.cause)
            const button = findChild(banner, "bannerButton")
            compare(button.text, data.button)
            const before = screens.accessRequests()
            mouseClick(button)
            compare(screens.accessRequests() - before, data.requests)
            // Once keys can be sent the banner goes within its next check.
            screens.setKeySending(true, false)
            tryCompare(banner, "visible", false, 3000)
        }
    }
}
