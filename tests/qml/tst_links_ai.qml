import Rizovo
import QtQuick
import QtTest

// The links and AI screens driven as a user would: keypad presses and clicks, typed fields, the choosers
// (answered through `fakes`), and what ends up stored in the settings.
Item {
    id: top
    width: 1080
    height: 760

    Component {
        id: linksComponent
        LinksView { anchors.fill: parent }
    }

    Component {
        id: aiComponent
        AIView { anchors.fill: parent }
    }

    // What a document stores at a position, as the parsed JSON.
    function stored(position) {
        return fakes.storedBindings()[String(position)]
    }

    TestCase {
        id: linksCase
        name: "LinksView"
        when: windowShown

        property var view
        property var model

        function init() {
            keys.reset()
            fakes.setScripts([])
            verify(fakes.setBindings("{}"))
        }

        function open() {
            view = createTemporaryObject(linksComponent, top)
            verify(view)
            model = findChild(view, "linksModel")
            verify(model)
            return view
        }

        function child(name) {
            const item = findChild(view, name)
            verify(item, name)
            return item
        }

        function test_keypadPressSelectsTheKeyAndLoadsItsFields() {
            verify(fakes.setBindings('{"7":{"link":{"_0":{"openURL":{"_0":"example.com"}}}}}'))
            open()
            compare(model.selected, 1)
            compare(model.kind, "app")
            keys.press(7)
            compare(model.selected, 7)
            verify(child("keyCell_7").checked)
            verify(!child("keyCell_1").checked)
            compare(model.kind, "web")
            tryCompare(child("urlField"), "text", "example.com")
            compare(child("cardKey").text, "키 7")
        }

        function test_deckBindingKeepsTheKindWithEmptyFields() {
            verify(fakes.setBindings('{"1":{"link":{"_0":{"openFile":{"path":"/tmp/a.txt"}}}},' +
                                     '"3":{"rura":{"_0":"newChat"}}}'))
            open()
            compare(model.kind, "file")
            compare(model.filePath, "/tmp/a.txt")
            mouseClick(child("keyCell_3"))
            compare(model.selected, 3)
            compare(model.kind, "file")
            compare(model.filePath, "")
            compare(child("chosenName").text, "선택된 항목 없음")
            compare(child("cardTitle").text, "새 채팅")
            compare(child("cardKind").text, "AI 기능")
        }

        function test_fieldsLoadOnlyWhenTheSelectionChanges() {
            open()
            model.kind = "web"
            const field = child("urlField")
            field.text = "typed.example"
            model.kind = "app"
            model.kind = "web"
            compare(child("urlField").text, "typed.example", "a change of kind keeps the field")
            mouseClick(child("connectButton"))
            compare(child("urlField").text, "typed.example", "connecting does not reload")
            mouseClick(child("keyCell_2"))
            compare(child("urlField").text, "")
        }

        function test_webAddressIsTrimmedOnConnect_data() {
            return [
                { tag: "spaces around", typed: "  example.com/a b  ", enabled: true, stored: "example.com/a b" },
                { tag: "line breaks and tabs", typed: "\n\thttps://claude.ai/new\n", enabled: true,
                  stored: "https://claude.ai/new" },
                { tag: "only white space", typed: " \n\t ", enabled: false },
                { tag: "empty", typed: "", enabled: false },
            ]
        }

        function test_webAddressIsTrimmedOnConnect(data) {
            open()
            mouseClick(child("kindPicker").children[0].children[1]) // the "웹페이지" segment
            compare(model.kind, "web")
            child("urlField").text = data.typed
            const connect = child("connectButton")
            compare(connect.text, "키 1에 연결")
            compare(connect.enabled, data.enabled)
            mouseClick(connect)
            if (data.enabled)
                compare(stored(1), { link: { _0: { openURL: { _0: data.stored } } } })
            else
                compare(stored(1), undefined)
        }

        function test_typingIntoTheAddressField() {
            open()
            model.kind = "web"
            const field = child("urlField")
            mouseClick(field)
            keyClick(Qt.Key_Space)
            for (const c of "a.io")
                keyClick(c)
            keyClick(Qt.Key_Space)
            compare(model.url, " a.io ")
            mouseClick(child("connectButton"))
            compare(stored(1), { link: { _0: { openURL: { _0: "a.io" } } } })
        }

        function test_appConnectWaitsForAChosenApplication() {
            fakes.setApplications([{ id: "calc.desktop", name: "계산기", path: "/apps/calc.desktop" },
                                   { id: "term.desktop", name: "Terminal", path: "/apps/term.desktop" }])
            open()
            const connect = child("connectButton")
            verify(!connect.enabled)
            mouseClick(child("chooseApp"))
            const list = findChild(top.Window.window.contentItem, "applicationList")
            verify(list)
            tryCompare(list, "count", 2)
            const accept = findChild(top.Window.window.contentItem, "applicationAccept")
            verify(!accept.enabled)
            const filter = findChild(top.Window.window.contentItem, "applicationFilter")
            filter.text = "term"
            tryCompare(list, "count", 1)
            const row = findChild(list, "applicationRow_Terminal")
            verify(row)
            mouseClick(row)
            verify(accept.enabled)
            mouseClick(accept)
            compare(model.appPath, "/apps/term.desktop")
            verify(connect.enabled)
            mouseClick(connect)
            compare(stored(1), { link: { _0: { openApp: { path: "/apps/term.desktop" } } } })
        }

        function test_fileEditorOffersFilesAndFolders() {
            open()
            model.kind = "file"
            const before = fakes.chooserKinds().length
            mouseClick(child("chooseFolder"))
            compare(fakes.chooserKinds().slice(before), ["Folder"])
            fakes.answerChooser("/home/u/사진")
            compare(child("chosenName").text, "사진")
            mouseClick(child("chooseFile"))
            compare(fakes.chooserKinds().slice(before), ["Folder", "File"])
            fakes.answerChooser("") // cancelled: the folder stays
            compare(model.filePath, "/home/u/사진")
            mouseClick(child("connectButton"))
            compare(stored(1), { link: { _0: { openFile: { path: "/home/u/사진" } } } })
        }

        function test_scriptRowBindsAtOnceAndShowsItsMark() {
            fakes.setScripts(["백업", "정리"])
            verify(fakes.setBindings('{"1":{"rura":{"_0":"newChat"}}}'))
            open()
            model.kind = "shortcut"
            tryCompare(model.scripts, "loading", false)
            const row = child("scriptRow_정리")
            verify(!row.marked)
            mouseClick(row)
            compare(stored(1), { link: { _0: { runShortcut: { name: "정리" } } } })
            verify(row.marked)
            verify(!child("scriptRow_백업").marked)
            const node = a11y.describe(row)
            verify(node.checked, "the mark is the row's checked state")
            compare(node.name, "정리")
        }

        function test_emptyScriptsFolderSaysSo() {
            open()
            model.kind = "shortcut"
            tryCompare(child("scriptsEmpty"), "text", "스크립트가 없어요. 스크립트 폴더에 실행 파일을 넣어 주세요.")
        }

        function test_systemActionBindsAtOnce() {
            open()
            model.kind = "system"
            const row = child("systemRow_muteToggle")
            verify(a11y.doAction(row, "Press"))
            compare(stored(1), { link: { _0: { system: { _0: "muteToggle" } } } })
            verify(row.marked)
            verify(a11y.doAction(child("systemRow_lockScreen"), "Press"))
            compare(stored(1), { link: { _0: { system: { _0: "lockScreen" } } } })
            verify(!row.marked)
        }

        function test_focusMarksNeedTheExactName_data() {
            return [
                { tag: "exact names", scripts: ["Rizovo 방해금지 켜기", "Rizovo 방해금지 끄기"], found: [true, true] },
                { tag: "spacing differs", scripts: ["Rizovo  방해금지 켜기", "Rizovo 방해금지끄기"], found: [false, false] },
                { tag: "one of two", scripts: ["rizovo 방해금지 켜기", "Rizovo 방해금지 끄기"], found: [false, true] },
            ]
        }

        function test_focusMarksNeedTheExactName(data) {
            fakes.setScripts(data.scripts)
            open()
            model.kind = "system"
            tryCompare(model.scripts, "loading", false)
            for (let i = 0; i < 2; ++i) {
                const row = child("focusScript_" + i)
                compare(findChild(row, "focusMark").name, data.found[i] ? "checkmark.circle.fill" : "circle")
                compare(a11y.describe(findChild(row, "focusName")).checked, data.found[i])
            }
        }

        function test_copyButtonPutsExactlyTheName() {
            open()
            model.kind = "system"
            const row = child("focusScript_1")
            const buttons = a11y.exposedNodes(row).filter(node => node.name === "이름 복사")
            compare(buttons.length, 1)
            verify(a11y.doAction(buttons[0].item, "Press"))
            compare(fakes.clipboardText(), "Rizovo 방해금지 끄기")
        }

        function test_removeShowsPlusAgain() {
            verify(fakes.setBindings('{"1":{"link":{"_0":{"system":{"_0":"volumeUp"}}}}}'))
            open()
            compare(model.cellSymbols[0], "speaker.wave.3")
            mouseClick(child("removeBinding"))
            compare(stored(1), undefined)
            compare(model.cellSymbols[0], "plus")
            verify(child("cardEmpty").visible)
        }
    }

    TestCase {
        name: "AIView"
        when: windowShown

        property var view
        property var model

        function init() {
            keys.reset()
            verify(fakes.setBindings("{}"))
        }

        function open() {
            view = createTemporaryObject(aiComponent, top)
            verify(view)
            model = findChild(view, "aiModel")
            verify(model)
        }

        function child(name) {
            const item = findChild(view, name)
            verify(item, name)
            return item
        }

        function macroMode() {
            model.mode = "macro"
            const macro = findChild(view, "macroModel")
            verify(macro)
            return macro
        }

        function test_keypadPressSelectsInBothModes() {
            open()
            compare(model.mode, "ai")
            keys.press(12)
            compare(model.selected, 12)
            const macro = macroMode()
            compare(macro.position, 12)
            compare(child("macroHeading").text, "키 12에 연결할 매크로")
            keys.press(5)
            compare(macro.position, 5)
        }

        function test_deckRowBindsAtOnceWithTheMark() {
            verify(fakes.setBindings('{"1":{"macro":{"_0":{"typeText":{"_0":"x","pressReturn":false}}}}}'))
            open()
            const row = child("deckRow_newChat")
            mouseClick(row)
            compare(stored(1), { rura: { _0: "newChat" } })
            verify(row.marked)
            verify(a11y.describe(row).checked)
            compare(child("cardKind").text, "AI 기능")
        }

        function test_macroEnableRules_data() {
            return [
                { tag: "text of spaces connects as typed", kind: "text", input: "   ", enabled: true,
                  stored: { typeText: { _0: "   ", pressReturn: false } } },
                { tag: "web address of spaces does not", kind: "url", input: "   ", enabled: false },
                { tag: "web address is trimmed", kind: "url", input: " example.com \n", enabled: true,
                  stored: { openURL: { _0: "example.com" } } },
                { tag: "no application chosen", kind: "app", input: "", enabled: false },
            ]
        }

        function test_macroEnableRules(data) {
            open()
            const macro = macroMode()
            mouseClick(child("macroKindPicker").children[0].children[["text", "url", "app"].indexOf(data.kind)])
            compare(macro.kind, data.kind)
            if (data.kind === "text")
                child("macroText").text = data.input
            else if (data.kind === "url")
                child("macroUrl").text = data.input
            const connect = child("macroConnect")
            compare(connect.enabled, data.enabled)
            mouseClick(connect)
            compare(stored(1), data.enabled ? { macro: { _0: data.stored } } : undefined)
        }

        function test_typedTextSurvivesKindSwitchesUntilThePositionChanges() {
            open()
            const macro = macroMode()
            mouseClick(child("macroText"))
            for (const c of "hi there")
                keyClick(c === " " ? Qt.Key_Space : c)
            compare(macro.text, "hi there")
            macro.kind = "app"
            verify(!child("macroConnect").enabled)
            macro.kind = "text"
            compare(child("macroText").text, "hi there")
            verify(child("macroConnect").enabled)
            mouseClick(child("keyCell_2"))
            compare(child("macroText").text, "")
        }

        function test_textMacroWithReturnIsStoredAndRemoved() {
            open()
            const macro = macroMode()
            child("macroText").text = "hello\nworld"
            const toggle = child("pressReturn")
            verify(!toggle.checked)
            verify(a11y.doAction(toggle, "Toggle"))
            verify(macro.pressReturn)
            verify(!child("macroRemove").visible)
            mouseClick(child("macroConnect"))
            compare(stored(1), { macro: { _0: { typeText: { _0: "hello\nworld", pressReturn: true } } } })
            verify(child("macroRemove").visible)
            mouseClick(child("macroRemove"))
            compare(stored(1), undefined)
            verify(!child("macroRemove").visible)
        }

        function test_linkInMacroModeShowsEmptyFieldsWithoutRemove() {
            verify(fakes.setBindings('{"4":{"macro":{"_0":{"openURL":{"_0":"a.io"}}}},' +
                                     '"6":{"link":{"_0":{"openURL":{"_0":"b.io"}}}}}'))
            open()
            const macro = macroMode()
            mouseClick(child("keyCell_4"))
            compare(macro.kind, "url")
            compare(child("macroUrl").text, "a.io")
            verify(child("macroRemove").visible)
            mouseClick(child("keyCell_6"))
            compare(macro.kind, "url")
            compare(child("macroUrl").text, "")
            verify(!child("macroRemove").visible)
            verify(child("removeBinding").visible, "the binding card still offers removal")
        }

        function test_viewStartsAfreshOnEveryVisit() {
            open()
            model.mode = "macro"
            keys.press(9)
            view.destroy()
            keys.reset()
            open()
            compare(model.mode, "ai")
            compare(model.selected, 1)
        }
    }
}
