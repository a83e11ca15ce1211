/*
 * Decides for each press whether the binding store runs it, and connects the keypad link's real
 * and simulated presses to that decision.
 */
#include "app/KeyPressRouter.h"

#include "bindings/KeyBindingStore.h"
#include "keypad/BLEManager.h"
#include "screens/ShellModel.h"

bool mayRunKeyPress(bool runsActions, bool mainWindowKey, AppTab frontTab, bool testRunsActions)
{
    if (!runsActions)
        return false;
    if (!mainWindowKey)
        return true;
    switch (frontTab.value()) {
    case AppTab::shortcuts:
    case AppTab::links:
    case AppTab::ai:
    case AppTab::keycap:
        // These screens use the press to pick or highlight a key.
        return false;
    case AppTab::test:
        return testRunsActions;
    case AppTab::devices:
    case AppTab::menuBar:
    case AppTab::settings:
        return true;
    }
    // Reached only for a tab value outside the listed cases; such a tab runs presses like the
    // screens that do not pick keys.
    return true;
}

KeyPressRouter::KeyPressRouter(BLEManager& link, KeyBindingStore& store, const ShellModel& shell,
                               std::function<bool()> isMainWindowKey, QObject* parent)
    : QObject(parent), m_store(store), m_shell(shell), m_isMainWindowKey(std::move(isMainWindowKey))
{
    // The second value of keyPressed is ignored, so only the position reaches route.
    connect(&link, &BLEManager::keyPressed, this, [this](qint64 position, qint64) { route(position); });
    // A press made by a script follows the same rule.
    connect(&link, &BLEManager::simulatedPress, this, &KeyPressRouter::route);
}

void KeyPressRouter::route(qint64 position)
{
    // An empty callback counts as "not the key window", so every press is treated as a background
    // press.
    const bool mainWindowKey = m_isMainWindowKey && m_isMainWindowKey();
    if (mayRunKeyPress(m_store.runsActions(), mainWindowKey, m_shell.selectedTab(), m_store.testRunsActions()))
        m_store.dispatch(position);
}
