import Rizovo
import QtQuick
import QtQuick.Templates as T
import QtTest

// What a screen reader gets from the window shell and the shared components: role, name, state and actions,
// read through the accessibility interface (`a11y`, see tst_qml_shell.cpp), not only the QML properties.
Item {
    id: top
    width: 1080
    height: 760

    Component {
        id: contentComponent
        ContentView { anchors.fill: parent }
    }

    Component {
        id: toggleComponent
        Column {
            property var changes: []
            ToggleRow {
                id: row
                symbol: "bell"
                title: "알림"
                detail: "키를 누를 때마다 알려 줘요"
                isOn: true
                onToggled: (on) => { parent.changes.push(on); isOn = on }
            }
        }
    }

    Component {
        id: segmentedComponent
        Column {
            property var picked: []
            SegmentedRow {
                title: "화면 모드"
                options: [{ value: "light", title: "라이트" }, { value: "dark", title: "다크" }]
                selection: "dark"
                onActivated: (value) => { parent.picked.push(value); selection = value }
            }
        }
    }

    Component {
        id: sliderComponent
        Column {
            property var moves: []
            SliderRow {
                title: "크기"
                from: 0.5
                to: 2
                step: 0.25
                value: 1
                unit: "×"
                onMoved: (value) => parent.moves.push(value)
            }
        }
    }

    Component {
        id: labelledPillComponent
        PillButtonStyle {
            property int clicks: 0
            text: "초기화"
            onClicked: clicks += 1
        }
    }

    Component {
        id: iconPillComponent
        PillButtonStyle {
            property int clicks: 0
            T.ToolTip.text: "새로 고침"
            onClicked: clicks += 1
        }
    }

    Component {
        id: pageComponent
        Page {
            anchors.fill: parent
            title: "설정"
            subtitle: "앱의 동작을 바꿔요"
        }
    }

    Component {
        id: cardComponent
        Card {
            Text { objectName: "cardText"; text: "내용"; Accessible.role: Accessible.StaticText; Accessible.name: text }
        }
    }

    TestCase {
        name: "Accessibility"
        when: windowShown

        function init() {
            shell.selection = "test"
            profile.name = "User"
        }

        // Builds `component` and lets assistive technology in afterwards, as when a screen reader starts after
        // the window is up: the controls then push their own idea of checked/name into the accessible state.
        function make(component) {
            const object = createTemporaryObject(component, top)
            verify(object)
            a11y.activate()
            return object
        }

        function exposed(root, name) {
            const item = root.objectName === name ? root : findChild(root, name)
            verify(item, name)
            const info = a11y.describe(item)
            verify(info.role !== undefined, name + " is exposed")
            return { item: item, info: info }
        }

        function test_sidebarTabs() {
            const content = make(contentComponent)
            const list = exposed(content, "tabList")
            compare(list.info.role, Accessible.PageTabList)
            const tabs = a11y.children(list.item)
            compare(tabs.map(t => t.name),
                    ["적용 테스트", "단축키 지정", "단축키 연결", "AI 기능 연결", "키캡 매칭", "기기 관리", "트레이", "설정"])
            for (let i = 0; i < tabs.length; ++i) {
                compare(tabs[i].role, Accessible.PageTab, tabs[i].name)
                verify(tabs[i].selectable, tabs[i].name)
                compare(tabs[i].selected, i === 0, tabs[i].name)
                verify(tabs[i].actions.indexOf("Press") >= 0, tabs[i].name)
                compare(tabs[i].childCount, 0, tabs[i].name + " has no nameless parts")
            }
        }

        // One table for every component whose exposed item has a role, a name and a state to check.
        function test_roleNameState_data() {
            return [
                { tag: "sidebar row", component: contentComponent, item: "sidebarRow_test",
                  role: Accessible.PageTab, name: "적용 테스트", selected: true },
                { tag: "sidebar row not in front", component: contentComponent, item: "sidebarRow_settings",
                  role: Accessible.PageTab, name: "설정", selected: false },
                { tag: "user button", component: contentComponent, item: "userButton",
                  role: Accessible.Button, name: "User", selected: false },
                { tag: "page title", component: contentComponent, item: "pageTitle",
                  role: Accessible.Heading, name: "적용 테스트" },
                { tag: "status pill", component: contentComponent, item: "statusText",
                  role: Accessible.StaticText, name: "스캔 중" },
                { tag: "page subtitle", component: pageComponent, item: "pageSubtitle",
                  role: Accessible.StaticText, name: "앱의 동작을 바꿔요" },
                { tag: "switch on", component: toggleComponent, item: "toggleSwitch",
                  role: Accessible.CheckBox, name: "알림", description: "키를 누를 때마다 알려 줘요", checked: true },
                { tag: "segment group", component: segmentedComponent, item: "segments",
                  role: Accessible.Grouping, name: "화면 모드" },
                { tag: "slider", component: sliderComponent, item: "slider",
                  role: Accessible.Slider, name: "크기" },
                { tag: "slider value", component: sliderComponent, item: "sliderValue",
                  role: Accessible.StaticText, name: shell.formatNumber(1, "×") },
                { tag: "pill button", component: labelledPillComponent, item: "",
                  role: Accessible.Button, name: "초기화" },
                { tag: "icon-only pill button named by its tool tip", component: iconPillComponent, item: "",
                  role: Accessible.Button, name: "새로 고침" },
                { tag: "card", component: cardComponent, item: "", role: Accessible.Grouping, name: "" },
            ]
        }

        function test_roleNameState(data) {
            const root = make(data.component)
            const item = data.item === "" ? root : findChild(root, data.item)
            verify(item, data.item)
            const info = a11y.describe(item)
            compare(info.role, data.role)
            compare(info.name, data.name)
            if (data.description !== undefined)
                compare(info.description, data.description)
            if (data.checked !== undefined) {
                verify(info.checkable)
                compare(info.checked, data.checked)
            }
            if (data.selected !== undefined) {
                verify(info.selectable)
                compare(info.selected, data.selected)
            }
        }

        // Nothing exposed without a name: icons, backgrounds, the avatar and the logo stay out of the tree.
        // Only the containers (the tab list, a card nobody named) may go without one.
        function test_noNamelessNodes_data() {
            return [
                { tag: "window", component: contentComponent },
                { tag: "toggle row", component: toggleComponent },
                { tag: "segmented row", component: segmentedComponent },
                { tag: "slider row", component: sliderComponent },
                { tag: "page", component: pageComponent },
            ]
        }

        function test_noNamelessNodes(data) {
            const nodes = a11y.exposedNodes(make(data.component))
            verify(nodes.length > 0)
            for (const node of nodes) {
                if (node.role === Accessible.PageTabList || node.role === Accessible.Grouping)
                    continue
                verify(node.name.length > 0, "nameless node of role " + node.role + " (" + node.item + ")")
            }
        }

        function test_pressingATabSelectsIt() {
            const content = make(contentComponent)
            const settings = findChild(content, "sidebarRow_settings")
            verify(a11y.doAction(settings, "Press"))
            compare(shell.selection, "settings")
            verify(a11y.describe(settings).selected)
            verify(!a11y.describe(findChild(content, "sidebarRow_test")).selected)
            verify(a11y.describe(findChild(content, "userButton")).selected, "the profile button is drawn selected too")
            tryVerify(() => { const t = findChild(content, "pageTitle"); return t && a11y.describe(t).name === "설정" })
        }

        function test_pressingTheUserButtonOpensSettings() {
            const content = make(contentComponent)
            const button = findChild(content, "userButton")
            verify(a11y.doAction(button, "Press"))
            compare(shell.selection, "settings")
            verify(a11y.describe(button).selected)
            verify(a11y.describe(findChild(content, "sidebarRow_settings")).selected)
        }

        function test_userButtonFollowsTheName() {
            const content = make(contentComponent)
            profile.name = " 민지 "
            compare(a11y.describe(findChild(content, "userButton")).name, "민지")
        }

        function test_switchActions_data() {
            return [{ tag: "toggle", action: "Toggle" }, { tag: "press", action: "Press" }]
        }

        function test_switchActions(data) {
            const holder = make(toggleComponent)
            const sw = findChild(holder, "toggleSwitch")
            verify(a11y.doAction(sw, data.action))
            compare(holder.changes, [false], "the owner hears of it")
            compare(sw.checked, false)
            compare(a11y.describe(sw).checked, false)
            verify(a11y.doAction(sw, data.action))
            compare(holder.changes, [false, true])
            compare(a11y.describe(sw).checked, true)
        }

        function test_segmentsAreRadioButtons() {
            const holder = make(segmentedComponent)
            const group = findChild(holder, "segments")
            let segments = a11y.children(group)
            compare(segments.map(s => s.name), ["라이트", "다크"])
            compare(segments.map(s => s.role), [Accessible.RadioButton, Accessible.RadioButton])
            compare(segments.map(s => s.checked), [false, true])
            verify(segments[0].actions.indexOf("Press") >= 0)

            const light = group.children[0].children[0]
            verify(a11y.doAction(light, "Press"))
            compare(holder.picked, ["light"])
            segments = a11y.children(group)
            compare(segments.map(s => s.checked), [true, false])

            // Pressing the selected segment again keeps it selected.
            verify(a11y.doAction(light, "Press"))
            compare(a11y.children(group).map(s => s.checked), [true, false])
        }

        function test_sliderNumbers() {
            const holder = make(sliderComponent)
            const slider = findChild(holder, "slider")
            const info = a11y.describe(slider)
            compare(info.value, 1)
            compare(info.minimum, 0.5)
            compare(info.maximum, 2)
            compare(info.step, 0.25)
            verify(info.actions.indexOf("Increase") >= 0)
            verify(info.actions.indexOf("Decrease") >= 0)
        }

        function test_sliderChangesReachTheOwner_data() {
            return [
                { tag: "increase", run: (s) => a11y.doAction(s, "Increase"), moved: 1.25 },
                { tag: "decrease", run: (s) => a11y.doAction(s, "Decrease"), moved: 0.75 },
                { tag: "set value", run: (s) => a11y.setValue(s, 1.5), moved: 1.5 },
                { tag: "set below the minimum", run: (s) => a11y.setValue(s, 0), moved: 0.5 },
            ]
        }

        function test_sliderChangesReachTheOwner(data) {
            const holder = make(sliderComponent)
            const slider = findChild(holder, "slider")
            verify(data.run(slider))
            compare(holder.moves, [data.moved])
            compare(a11y.describe(slider).value, data.moved)
        }

        function test_pillButtonPress_data() {
            return [{ tag: "labelled", component: labelledPillComponent },
                    { tag: "icon only", component: iconPillComponent }]
        }

        function test_pillButtonPress(data) {
            const button = make(data.component)
            verify(a11y.doAction(button, "Press"))
            compare(button.clicks, 1)
        }

        function test_cardExposesItsContentOnly() {
            const card = make(cardComponent)
            const children = a11y.children(card)
            compare(children.length, 1, "the surface and shadow are not exposed")
            compare(children[0].name, "내용")
        }
    }
}
