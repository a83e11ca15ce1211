import Rizovo
import QtQuick
import QtTest

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: pulseComponent
        KeypadPulse {
            property int presses: 0
            property var positions: []
            property var clearedAt: []
            ble: keys
            onPressed: (position) => { presses += 1; positions.push(position) }
            onPulseChanged: if (pulse === undefined) clearedAt.push(Date.now())
        }
    }

    Component {
        id: pillComponent
        PillButtonStyle { text: "초기화" }
    }

    TestCase {
        name: "Components"
        when: windowShown

        function init() {
            keys.reset()
        }

        function test_threePressesKeepThePulseAfterTheLast() {
            const pulse = createTemporaryObject(pulseComponent, top)
            compare(pulse.presses, 0, "nothing replays before the first press of the run")
            compare(pulse.pulse, undefined)

            keys.map(301, 5)
            keys.press(301)
            compare(pulse.pulse, 5)
            wait(100)
            keys.press(7)
            compare(pulse.pulse, 7)
            wait(100)
            keys.press(301)
            const lastPress = Date.now()
            compare(pulse.pulse, 5)
            compare(pulse.presses, 3)
            compare(pulse.positions, [5, 7, 5])
            // Only the last press's timer clears the light, never sooner than 200 ms after it.
            tryCompare(pulse, "pulse", undefined, 2000)
            compare(pulse.clearedAt.length, 1)
            verify(pulse.clearedAt[0] - lastPress >= 198, "cleared " + (pulse.clearedAt[0] - lastPress) + " ms after")
        }

        function test_unmappedRawPulsesItself() {
            const pulse = createTemporaryObject(pulseComponent, top)
            keys.press(42)
            compare(pulse.pulse, 42)
            compare(pulse.positions, [42])
        }

        function test_screenBuiltAfterAPressReplaysItOnce() {
            keys.map(12, 3)
            keys.press(12)
            const pulse = createTemporaryObject(pulseComponent, top)
            compare(pulse.presses, 1)
            compare(pulse.positions, [3])
            compare(pulse.pulse, 3)
            tryCompare(pulse, "pulse", undefined, 2000)
            compare(pulse.presses, 1)
        }

        function test_pillButtonColours_data() {
            return [
                { tag: "plain", prominent: false, destructive: false, text: Palette.primary },
                { tag: "destructive", prominent: false, destructive: true, text: Palette.red },
                { tag: "prominent", prominent: true, destructive: false, text: Palette.onInk },
                { tag: "prominent wins over destructive", prominent: true, destructive: true, text: Palette.onInk },
            ]
        }

        function test_pillButtonColours(data) {
            const button = createTemporaryObject(pillComponent, top,
                                                 { prominent: data.prominent, destructive: data.destructive })
            verify(Qt.colorEqual(button.contentItem.color, data.text))
            if (data.prominent)
                verify(Qt.colorEqual(button.background.color, Palette.ink))
            else
                verify(!Qt.colorEqual(button.background.color, Palette.ink))
        }

        function test_pressedButtonDims() {
            const button = createTemporaryObject(pillComponent, top)
            compare(button.opacity, 1)
            mousePress(button)
            compare(button.opacity, 0.7)
            mouseRelease(button)
            compare(button.opacity, 1)
        }
    }
}
