import Rizovo
import QtQuick
import QtTest

// The "트레이" screen over its real backend, with a fake usage and login item: which rows each choice shows,
// the rule that keeps the taskbar entry or the tray icon, the preview without data, launch at login, and the
// load when the screen appears.
Item {
    id: top
    width: 900
    height: 2400

    Component {
        id: viewComponent
        MenuBarView { anchors.fill: parent }
    }

    TestCase {
        name: "MenuBarView"
        when: windowShown

        property var view

        function init() {
            menuBarFixture.reset()
            view = createTemporaryObject(viewComponent, top)
            verify(view)
        }

        function item(name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function shown(name) {
            // Shown: built (hidden rows are not built at all) and visible up to the view.
            const found = findChild(view, name)
            if (!found)
                return false
            for (let it = found; it && it !== view; it = it.parent) {
                if (!it.visible)
                    return false
            }
            return true
        }

        function switchOf(rowName) {
            const sw = findChild(item(rowName), "toggleSwitch")
            verify(sw, rowName + " has a switch")
            return sw
        }

        function segment(rowName, title) {
            const group = findChild(item(rowName), "segments")
            const row = group.children[0]
            for (let i = 0; i < row.children.length; ++i) {
                const child = row.children[i]
                if (child.contentItem && child.contentItem.text === title)
                    return child
            }
            fail("no segment " + title + " in " + rowName)
        }

        function test_cardsFollowTheStyle_data() {
            return [
                { tag: "icon only", style: "iconOnly", icon: true, usage: false, character: false },
                { tag: "icon and usage", style: "iconAndUsage", icon: true, usage: true, character: false },
                { tag: "usage only", style: "usageOnly", icon: true, usage: true, character: false },
                { tag: "character", style: "character", icon: false, usage: false, character: true },
            ]
        }

        function test_cardsFollowTheStyle(data) {
            mouseClick(segment("styleRow", menuBarView.styleOptions.find(o => o.value === data.style).title))
            compare(menuBarView.style, data.style)
            compare(shown("iconCard"), data.icon)
            compare(shown("usageCard"), data.usage)
            compare(shown("characterCard"), data.character)
            verify(shown("applicationCard"))
            for (const name of ["styleRow", "spacingRow"])
                verify(shown(name), name)

            // Without the icon only its switch and the application card remain.
            mouseClick(switchOf("showIconRow"))
            compare(menuBarView.showIcon, false)
            for (const name of ["styleRow", "spacingRow", "iconCard", "usageCard", "characterCard"])
                verify(!shown(name), name + " hidden without the icon")
            verify(shown("applicationCard"))
        }

        function test_gaugeRowsFollowShapeAndFormat_data() {
            return [
                { tag: "capsule", shape: "capsule", format: "percent",
                  rows: ["gaugeWidthRow", "barThicknessRow", "textSizeRow"] },
                { tag: "ring", shape: "ring", format: "both",
                  rows: ["ringDiameterRow", "ringLineRow", "textSizeRow"] },
                { tag: "battery", shape: "battery", format: "both", rows: ["gaugeWidthRow", "textSizeRow"] },
                { tag: "gauge format", shape: "steps", format: "gauge", rows: ["gaugeWidthRow", "barThicknessRow"] },
                { tag: "ring, gauge format", shape: "ring", format: "gauge", rows: ["ringDiameterRow", "ringLineRow"] },
            ]
        }

        function test_gaugeRowsFollowShapeAndFormat(data) {
            menuBarView.style = "iconAndUsage"
            mouseClick(segment("gaugeShapeRow", menuBarView.gaugeShapeOptions.find(o => o.value === data.shape).title))
            mouseClick(segment("formatRow", menuBarView.formatOptions.find(o => o.value === data.format).title))
            compare(menuBarFixture.stored("menuBar.gaugeShape"), data.shape)
            compare(menuBarFixture.stored("menuBar.format"), data.format)
            for (const name of ["gaugeWidthRow", "barThicknessRow", "ringDiameterRow", "ringLineRow", "textSizeRow"])
                compare(shown(name), data.rows.indexOf(name) >= 0, name)
        }

        function test_taskbarAndIconKeepOneAnother_data() {
            return [
                { tag: "taskbar off while the icon is off", first: "showIconRow", second: "showDockRow",
                  restored: "showIcon" },
                { tag: "icon off while the taskbar is off", first: "showDockRow", second: "showIconRow",
                  restored: "showDock" },
            ]
        }

        function test_taskbarAndIconKeepOneAnother(data) {
            mouseClick(switchOf(data.first))
            mouseClick(switchOf(data.second))
            compare(menuBarView[data.restored], true, data.restored + " turned back on")
            compare(menuBarFixture.stored(data.restored === "showIcon" ? "menuBar.showIcon" : "app.showDockIcon"),
                    true)
            compare(switchOf(data.first).checked, true)
            verify(!(menuBarView.showIcon === false && menuBarView.showDock === false))
            // Every switch of the taskbar entry brings the window back in front.
            verify(menuBarFixture.windowRequests >= 1)
        }

        function test_previewWithoutData() {
            // Fresh settings: the glyph alone, no value, no note.
            compare(menuBarView.previewValue, undefined)
            compare(menuBarView.previewTitle, "")
            verify(!shown("sampleNote"))
            verify(shown("previewImage"))
            const glyphWidth = menuBarView.previewSize.width
            compare(glyphWidth, 16)

            menuBarView.style = "iconAndUsage"
            menuBarView.format = "both"
            compare(menuBarView.previewValue, 42)
            compare(menuBarView.previewTitle, " 42%")
            verify(shown("sampleNote"))
            verify(menuBarView.previewSize.width > glyphWidth + 30, "glyph, gauge and title")
            tryCompare(item("previewImage"), "status", Image.Ready)

            // A real value replaces the sample and the note goes.
            menuBarFixture.setUsage(72.9)
            compare(menuBarView.previewValue, 72.9)
            compare(menuBarView.previewTitle, " 72%")
            verify(!shown("sampleNote"))

            // Without the icon the card says so, and nothing else.
            menuBarFixture.setUsage(undefined)
            menuBarView.showIcon = false
            verify(shown("previewOff"))
            verify(!shown("previewImage"))
            verify(!shown("sampleNote"))
        }

        // The square icon at 22 and 44 pixels with its label, the wide form, and which one this session uses.
        function test_previewShowsBothFormsAndTheSessionsTray() {
            menuBarView.style = "usageOnly"
            tryCompare(item("squarePreview22"), "status", Image.Ready)
            tryCompare(item("squarePreview44"), "status", Image.Ready)
            compare(item("squarePreview22").implicitWidth, 22)
            compare(item("squarePreview44").implicitWidth, 44)
            compare(menuBarView.previewLabel, "42%")
            verify(shown("previewImage"))
            compare(item("trayFormCaption").text, "이 데스크톱의 트레이: 넓은 아이콘")
            menuBarFixture.setTray(true, false)
            compare(item("trayFormCaption").text, "이 데스크톱의 트레이: 정사각형 아이콘")
            compare(menuBarView.squareTray, true)
            menuBarView.style = "iconOnly"
            compare(menuBarView.previewLabel, "")
        }

        // The sizes that square slots decide for themselves say that they apply to the wide form only.
        function test_wideOnlySizesSaySo() {
            menuBarView.style = "iconAndUsage"
            for (const row of ["spacingRow", "logoSizeRow", "textSizeRow", "gaugeWidthRow"]) {
                const note = findChild(item(row), "sliderNote")
                compare(note.text, "넓은 트레이에서만 적용돼요", row)
                verify(note.visible, row)
            }
            verify(!findChild(item("barThicknessRow"), "sliderNote").visible)
        }

        function test_iconOnlyPreviewHasNoValue() {
            menuBarView.style = "usageOnly"
            verify(shown("sampleNote"))
            menuBarView.style = "iconOnly"
            compare(menuBarView.previewValue, undefined)
            compare(menuBarView.previewTitle, "")
            verify(!shown("sampleNote"))
        }

        function test_slidersStoreOnTheirSteps_data() {
            return [
                { tag: "spacing", row: "spacingRow", key: "menuBar.spacing", set: 7.3, stored: 7.5, unit: "pt" },
                { tag: "logo size", row: "logoSizeRow", key: "menuBar.logoSize", set: 25, stored: 20, unit: "pt" },
                { tag: "gauge width", row: "gaugeWidthRow", key: "menuBar.gaugeWidth", set: 40.4, stored: 40,
                  unit: "pt", style: "iconAndUsage" },
                { tag: "ring line", row: "ringLineRow", key: "menuBar.ringLine", set: 1.3, stored: 1.25, unit: "pt",
                  style: "iconAndUsage", shape: "ring" },
                { tag: "character size", row: "characterPixelRow", key: "menuBar.characterPixel", set: 0.5,
                  stored: 0.8, unit: "배", style: "character" },
            ]
        }

        function test_slidersStoreOnTheirSteps(data) {
            a11y.activate()
            if (data.style)
                menuBarView.style = data.style
            if (data.shape)
                menuBarView.gaugeShape = data.shape
            const slider = findChild(item(data.row), "slider")
            verify(a11y.setValue(slider, data.set))
            compare(menuBarFixture.stored(data.key), data.stored)
            const value = findChild(item(data.row), "sliderValue")
            verify(value.text.endsWith(data.unit), value.text)
        }

        function test_sliderRanges_data() {
            return [
                { tag: "요소 사이 간격", name: "spacing", from: 0, to: 12, step: 0.5, unit: "pt" },
                { tag: "아이콘 크기", name: "logoSize", from: 10, to: 20, step: 0.5, unit: "pt" },
                { tag: "숫자 크기", name: "textSize", from: 9, to: 16, step: 0.5, unit: "pt", style: "usageOnly" },
                { tag: "원 지름", name: "ringDiameter", from: 8, to: 17, step: 0.5, unit: "pt", style: "usageOnly",
                  shape: "ring" },
                { tag: "원 선 굵기", name: "ringLine", from: 1, to: 6, step: 0.25, unit: "pt", style: "usageOnly",
                  shape: "ring" },
                { tag: "게이지 길이", name: "gaugeWidth", from: 14, to: 70, step: 1, unit: "pt", style: "usageOnly" },
                { tag: "게이지 두께", name: "barThickness", from: 2, to: 14, step: 0.5, unit: "pt",
                  style: "usageOnly" },
                { tag: "캐릭터 크기", name: "characterPixel", from: 0.8, to: 2.6, step: 0.05, unit: "배",
                  style: "character" },
            ]
        }

        function test_sliderRanges(data) {
            a11y.activate()
            if (data.style)
                menuBarView.style = data.style
            if (data.shape)
                menuBarView.gaugeShape = data.shape
            const row = item(data.name + "Row")
            compare(row.title, data.tag)
            const info = a11y.describe(findChild(row, "slider"))
            compare(info.name, data.tag)
            compare(info.minimum, data.from)
            compare(info.maximum, data.to)
            compare(info.step, data.step)
            compare(row.unit, data.unit)
        }

        function test_choicesAreStoredAtOnce() {
            mouseClick(segment("styleRow", "캐릭터"))
            compare(menuBarFixture.stored("menuBar.style"), "character")
            mouseClick(segment("characterTintRow", "사용률 색"))
            compare(menuBarFixture.stored("menuBar.characterTint"), "utilization")
            mouseClick(segment("characterBucketRow", "가장 높은 것"))
            compare(menuBarFixture.stored("menuBar.bucket"), "highest")
            mouseClick(switchOf("characterAnimatesRow"))
            compare(menuBarFixture.stored("menuBar.characterAnimates"), false)
            mouseClick(switchOf("runInBackgroundRow"))
            compare(menuBarFixture.stored("app.runInBackground"), false)
        }

        function test_launchAtLogin_data() {
            return [
                { tag: "on", enabled: false, fails: false, after: true },
                { tag: "off", enabled: true, fails: false, after: false },
                { tag: "on fails", enabled: false, fails: true, after: false },
                { tag: "off fails", enabled: true, fails: true, after: true },
            ]
        }

        function test_launchAtLogin(data) {
            menuBarFixture.setLoginItem(data.enabled, data.fails)
            // The status is read when the screen appears.
            view = createTemporaryObject(viewComponent, top)
            const sw = switchOf("launchAtLoginRow")
            compare(sw.checked, data.enabled)
            mouseClick(sw)
            compare(menuBarFixture.loginItemEnabled(), data.after)
            compare(menuBarView.launchAtLogin, data.after)
            compare(sw.checked, data.after, "the switch shows what holds")
        }

        function test_appearingLoadsStaleUsage_data() {
            return [{ tag: "stale", fresh: false, loads: [false] }, { tag: "fresh", fresh: true, loads: [] }]
        }

        function test_appearingLoadsStaleUsage(data) {
            menuBarFixture.setUsageFresh(data.fresh)
            // The view of init() already appeared, with a stale usage.
            const before = menuBarFixture.loads().length
            view = createTemporaryObject(viewComponent, top)
            compare(menuBarFixture.loads().slice(before), data.loads)
        }

        function test_everyControlIsNamed() {
            a11y.activate()
            menuBarView.style = "iconAndUsage"
            const nodes = a11y.exposedNodes(view)
            verify(nodes.length > 20)
            const roles = {}
            for (const node of nodes) {
                if ((node.role === Accessible.Grouping && node.name === "") || node.role === Accessible.ScrollBar)
                    continue
                verify(node.name.length > 0, "nameless node of role " + node.role)
                roles[node.role] = (roles[node.role] || 0) + 1
            }
            const image = a11y.describe(item("previewImage"))
            compare(image.role, Accessible.Graphic)
            compare(image.name, "트레이 아이콘 미리보기")
            compare(image.description, "아이콘 + 한도, Rizovo, 42%")
            verify(roles[Accessible.CheckBox] >= 4, "the switches")
            verify(roles[Accessible.Slider] >= 4, "the sliders")
            verify(roles[Accessible.RadioButton] >= 10, "the segments")
        }
    }
}
