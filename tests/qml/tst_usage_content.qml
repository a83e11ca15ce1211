import Rizovo
import QtQuick
import QtTest

// The usage content over a stand-in of the usage model, in each of its states.
Item {
    id: top
    width: 400
    height: 600

    // The usage model's properties; `state` and `failedReason` are the C++ enums' values
    // (LoadState: loaded 0, failed 1, idle 2, loading 3; Failure: general 0, tokenExpired 1, keychainApproval 2).
    Component {
        id: modelComponent
        QtObject {
            property int state: 3
            property var buckets: []
            property string failedMessage: ""
            property int failedReason: 0
            property var updatedAt: undefined
            property string lastError: ""
            property bool needsKeychainApproval: false
        }
    }

    Component {
        id: contentComponent
        UsageContentView {
            width: 330
            presenter: usagePresenter
        }
    }

    SignalSpy {
        id: triggered
        target: usagePresenter
        signalName: "triggered"
    }

    TestCase {
        name: "UsageContent"
        when: windowShown

        function init() {
            triggered.clear()
            trends.reset()
        }

        function make(properties) {
            const model = createTemporaryObject(modelComponent, top, properties)
            const view = createTemporaryObject(contentComponent, top, { usage: model })
            return view
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function findAll(item, name, list) {
            list = list || []
            if (item.objectName === name && item.visible)
                list.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, list)
            return list
        }

        function bucket(label, utilization) {
            return { label: label, utilization: utilization, resetsAt: new Date(2026, 0, 2, 15, 0) }
        }

        function test_phases_data() {
            return [
                { tag: "idle shows progress", state: 2, visible: "loadingContent" },
                { tag: "loading shows progress", state: 3, visible: "loadingContent" },
                { tag: "loaded shows rows", state: 0, visible: "loadedContent" },
                { tag: "failed shows the message", state: 1, visible: "failedContent" },
            ]
        }

        function test_phases(data) {
            const view = make({ state: data.state, buckets: [bucket("5시간 세션", 10)], failedMessage: "실패" })
            for (const name of ["loadingContent", "loadedContent", "failedContent"])
                compare(find(view, name).visible, name === data.visible, name)
        }

        function test_bucketAt84_6ShowsTruncatedOrange() {
            const view = make({ state: 0, buckets: [bucket("주간 · 전체", 84.6)] })
            const rows = findAll(view, "bucketRow")
            compare(rows.length, 1)
            const percent = find(rows[0], "bucketPercent")
            compare(percent.text, "84%")
            compare(percent.color.toString(), Palette.orange.toString())
            const bar = find(rows[0], "bucketBar")
            compare(bar.color.toString(), Palette.orange.toString())
            const fill = find(bar, "usageBarFill")
            fuzzyCompare(fill.width / bar.width, 0.846, 0.002)
            compare(rows[0].Accessible.name, "주간 · 전체 84%")
            compare(rows[0].Accessible.description, "1월 2일 15:00 리셋")
        }

        function test_colourBands_data() {
            return [
                { tag: "59.99 ink", value: 59.99, colour: "ink" },
                { tag: "85 red", value: 85, colour: "red" },
            ]
        }

        function test_colourBands(data) {
            const view = make({ state: 0, buckets: [bucket("5시간 세션", data.value)] })
            const colour = find(view, "bucketPercent").color
            compare(colour.toString(), Palette[data.colour].toString())
        }

        function test_failureAfterDataKeepsRowsWithWarning() {
            const offline = "네트워크에 연결할 수 없어요. 연결을 확인한 뒤 다시 시도해 주세요."
            const view = make({ state: 0, buckets: [bucket("5시간 세션", 10), bucket("주간 · 전체", 20)],
                                lastError: offline })
            compare(findAll(view, "bucketRow").length, 2)
            verify(find(view, "warning").visible)
            compare(find(view, "warningText").text, offline)
            verify(!find(view, "approvalBlock").visible)
        }

        function test_approvalAfterDataKeepsRowsWithTheApprovalBlock() {
            const view = make({ state: 0, buckets: [bucket("5시간 세션", 10)], lastError: "x",
                                needsKeychainApproval: true })
            compare(findAll(view, "bucketRow").length, 1)
            verify(find(view, "approvalBlock").visible)
            verify(!find(view, "warning").visible, "the approval block replaces the warning")
            find(view, "approvalButton").clicked()
            compare(triggered.count, 1)
            compare(triggered.signalArguments[0][0], 0) // reload allowing interaction
        }

        function test_failureButtons_data() {
            return [
                { tag: "general", reason: 0, titles: ["다시 시도", "웹에서 확인"] },
                { tag: "token expired", reason: 1, titles: ["Claude Code로 갱신", "다시 시도", "웹에서 확인"] },
                { tag: "keychain approval", reason: 2, titles: ["키체인 접근 허용", "다시 시도", "웹에서 확인"] },
            ]
        }

        function test_failureButtons(data) {
            const view = make({ state: 1, failedReason: data.reason, failedMessage: "실패했어요" })
            const buttons = findAll(view, "failureButton")
            compare(buttons.map(b => b.text), data.titles)
            compare(find(view, "failedMessage").text, "실패했어요")
            // Each is a button named by its text that presses through assistive technology.
            a11y.activate()
            for (const b of buttons) {
                const node = a11y.describe(b)
                compare(node.name, b.text)
                verify(node.actions.indexOf("Press") >= 0, b.text)
            }
            verify(a11y.doAction(buttons[buttons.length - 1], "Press"))
            compare(triggered.count, 1)
            compare(triggered.signalArguments[0][0], 2) // the web page
        }

        // Under each bar the sparkline of the window's samples in the bucket's colour; the pace line only where
        // the pace reaches the limit before the reset, as static text.
        function test_trendsUnderTheBars() {
            trends.seed()
            const rising = bucket("5시간 세션", 70)
            rising.key = "five_hour"
            const flat = bucket("주간 · 전체", 40)
            flat.key = "seven_day"
            const none = bucket("주간 · Opus", 10)
            none.key = "seven_day_opus"
            const view = make({ state: 0, buckets: [rising, flat, none] })
            const rows = findAll(view, "bucketRow")
            compare(rows.length, 3)

            const line = find(rows[0], "bucketSparkline")
            verify(line.visible)
            compare(line.points.length, 4)
            compare(line.height, 16)
            compare(line.width, find(rows[0], "bucketBar").width)
            compare(line.color.toString(), Palette.orange.toString())
            const pace = find(rows[0], "paceText")
            verify(pace.visible)
            compare(pace.text, trends.risingPace())
            a11y.activate()
            const node = a11y.describe(pace)
            compare(node.name, trends.risingPace())
            compare(node.role, 0x29) // QAccessible::StaticText

            verify(find(rows[1], "bucketSparkline").visible)
            compare(find(rows[1], "bucketSparkline").color.toString(), Palette.ink.toString())
            verify(!find(rows[1], "paceText").visible, "a flat series has no pace line")
            verify(!find(rows[2], "bucketSparkline").visible, "no samples, no sparkline")
        }

        function test_refreshIsANamedButton() {
            const view = make({ state: 0, buckets: [bucket("5시간 세션", 10)] })
            a11y.activate()
            const refresh = find(view, "refreshButton")
            const node = a11y.describe(refresh)
            compare(node.name, "새로고침")
            verify(a11y.doAction(refresh, "Press"))
            compare(triggered.count, 1)
        }
    }
}
