#pragma once

#include "bindings/ActionTexts.h"
#include "bindings/KeyAction.h"
#include "screens/AppTab.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class ActionRunner;
class BLEManager;
class UserDefaults;

/// The bindings of the keypad positions, kept in the settings, and the dispatch of key presses to the action
/// runner. Every change of the bindings is written at once in the encoder's form.
class KeyBindingStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(KeyBindings bindings READ bindings WRITE setBindings NOTIFY bindingsChanged)
    Q_PROPERTY(bool runsActions READ runsActions WRITE setRunsActions NOTIFY runsActionsChanged)
    Q_PROPERTY(bool testRunsActions READ testRunsActions WRITE setTestRunsActions NOTIFY testRunsActionsChanged)
    Q_PROPERTY(AppTab::Value activeTab READ activeTab WRITE setActiveTab NOTIFY activeTabChanged)

public:
    /// Settings key of the stored bindings (UTF-8 JSON stored as data).
    static constexpr const char* bindingsKey = "KeyBindingStore.bindings";
    /// Settings key of `runsActions`.
    static constexpr const char* runsActionsKey = "KeyBindingStore.runsActions";

    /// Reads `runsActions` and the stored bindings; bindings that decode are written back at once in the
    /// encoder's form, bindings that do not are ignored and left stored until the next change.
    /// `runner` executes the actions (none: presses are decided but run nothing); `isMainWindowKey` tells
    /// whether the application is active with the main window as its key window (empty: never).
    KeyBindingStore(UserDefaults& defaults, ActionRunner* runner, std::function<bool()> isMainWindowKey,
                    QObject* parent = nullptr);
    ~KeyBindingStore() override;

    const KeyBindings& bindings() const { return m_bindings; }
    /// Replaces every binding and writes them.
    void setBindings(const KeyBindings& bindings);

    /// False switches every key press off, on every screen and in the background.
    bool runsActions() const { return m_runsActions; }
    /// Stores the value under "KeyBindingStore.runsActions" at once.
    void setRunsActions(bool value);

    /// The test screen's own switch: whether presses run while it is in front. Not stored.
    bool testRunsActions() const { return m_testRunsActions; }
    void setTestRunsActions(bool value);

    /// The tab in front in the main window; set by the window shell. Not stored.
    AppTab activeTab() const { return m_activeTab; }
    void setActiveTab(AppTab tab);

    /// Subscribes to the key events of `ble` (once; later calls do nothing). Each event is handled with the
    /// position the link gives for its raw number. Neither object keeps the other alive.
    void attach(BLEManager* ble);

    /// Runs the binding of `position` when the dispatch rule allows it; positions without a binding (and
    /// numbers outside the range of positions) do nothing.
    void handle(qint64 position);

    /// The binding of `position`; none when it has no entry.
    std::optional<KeyAction> action(int position) const;
    /// Binds `action` to `position`, or removes the entry when none; then writes the bindings.
    void set(const std::optional<KeyAction>& action, int position);

    /// How `titleAt` names applications installed as desktop entries (none: by their file name).
    void setApplicationNames(ActionTexts::ApplicationNames names) { m_applicationNames = std::move(names); }

    /// True when `position` has a binding.
    Q_INVOKABLE bool hasAction(int position) const;
    /// The symbol name of the binding of `position`; empty when none.
    Q_INVOKABLE QString symbolAt(int position) const;
    /// The one-line title of the binding of `position`; empty when none.
    Q_INVOKABLE QString titleAt(int position) const;
    /// Removes the binding of `position` and writes the bindings.
    Q_INVOKABLE void clear(int position);
    /// Removes every binding (the settings screen's reset) and writes the empty document.
    Q_INVOKABLE void clearAll();

Q_SIGNALS:
    void bindingsChanged();
    void runsActionsChanged();
    void testRunsActionsChanged();
    void activeTabChanged();

private:
    void save();
    bool mayRun() const;

    UserDefaults& m_defaults;
    QPointer<ActionRunner> m_runner;
    std::function<bool()> m_isMainWindowKey;
    ActionTexts::ApplicationNames m_applicationNames;
    KeyBindings m_bindings;
    bool m_runsActions = true;
    bool m_testRunsActions = false;
    AppTab m_activeTab = AppTab::test;
    QMetaObject::Connection m_subscription;
};
