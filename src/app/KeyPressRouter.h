#pragma once

#include "screens/AppTab.h"

#include <QObject>

#include <functional>

class BLEManager;
class KeyBindingStore;
class ShellModel;

/// Whether a key press runs its binding. Never while `runsActions` is off. While the main window is the key
/// window, the screens that use a press to pick or highlight a key (shortcuts, links, AI, keycap) run nothing,
/// the test screen runs only with its own switch on, the other screens run; in the background every press
/// runs.
bool mayRunKeyPress(bool runsActions, bool mainWindowKey, AppTab frontTab, bool testRunsActions);

/// Hands every key press of the keypad link (and every press a script simulates on it) to the binding store when
/// `mayRunKeyPress` allows it at that moment: the store's two switches, whether the main window is the key window and
/// the shell's selected tab are read at each press. All four objects must outlive the router.
class KeyPressRouter : public QObject
{
    Q_OBJECT

public:
    /// `isMainWindowKey` tells whether the application is active with the main window as its key window
    /// (empty: never).
    KeyPressRouter(BLEManager& link, KeyBindingStore& store, const ShellModel& shell,
                   std::function<bool()> isMainWindowKey, QObject* parent = nullptr);

    /// One press at `position` (the mapped position, or the raw number when unmapped).
    void route(qint64 position);

private:
    KeyBindingStore& m_store;
    const ShellModel& m_shell;
    std::function<bool()> m_isMainWindowKey;
};
