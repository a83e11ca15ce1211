import Rizovo
import QtQuick

// A tab whose screen has not been built yet: its page with the tab's title and nothing else.
Page {
    title: shell.titleOf(shell.selection)
}
