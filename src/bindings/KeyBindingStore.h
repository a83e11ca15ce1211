#pragma once

#include "bindings/ActionTexts.h"
#include "bindings/KeyAction.h"
#include "bindings/LaunchLimit.h"

#include <QObject>
#include <QPointer>

#include <optional>

class ActionRunner;
class Clock;
class UserDefaults;

/// The bindings of the keypad positions, kept in the settings, the two switches that decide whether key presses
/// run, and the dispatch of a position to the action runner. Every change of the bindings is written at once in
/// the encoder's form. Which presses reach `dispatch` is decided above this store (the key-press router).
class KeyBindingStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(KeyBindings bindings READ bindings WRITE setBindings NOTIFY bindingsChanged)
    Q_PROPERTY(bool runsActions READ runsActions WRITE setRunsActions NOTIFY runsActionsChanged)
    Q_PROPERTY(bool testRunsActions READ testRunsActions WRITE setTestRunsActions NOTIFY testRunsActionsChanged)

public:
    /// Settings key of the stored bindings (UTF-8 JSON stored as data).
    static constexpr const char* bindingsKey = "KeyBindingStore.bindings";
    /// Settings key of `runsActions`.
    static constexpr const char* runsActionsKey = "KeyBindingStore.runsActions";
    /// Settings key of the documents that could not be read, copied aside before a change replaced them: a list
    /// of byte arrays, each a document as it was stored.
    static constexpr const char* unreadableKey = "KeyBindingStore.bindings.unreadable";

    /// Reads `runsActions` and the stored bindings; bindings that decode are written back at once in the
    /// encoder's form, bindings that do not are ignored (one log line) and left stored until the next change,
    /// which copies them under `unreadableKey` before it writes the new document.
    /// `runner` executes the actions (none: dispatching runs nothing); it is held weakly. `clock` times the launch
    /// limit (the system clock by default).
    KeyBindingStore(UserDefaults& defaults, ActionRunner* runner, QObject* parent = nullptr);
    KeyBindingStore(UserDefaults& defaults, ActionRunner* runner, const Clock& clock, QObject* parent = nullptr);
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

    /// Runs the binding of `position`; positions without a binding (and numbers outside the range of
    /// positions) do nothing. An action that starts a program runs within the `LaunchLimit` of its key (dropped
    /// presses beep through the runner). Whether a key press may run at all is the caller's decision.
    void dispatch(qint64 position);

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

private:
    void save();

    UserDefaults& m_defaults;
    QPointer<ActionRunner> m_runner;
    const Clock& m_clock;
    LaunchLimit m_launchLimit;
    ActionTexts::ApplicationNames m_applicationNames;
    KeyBindings m_bindings;
    /// The stored document that could not be read, until a change copies it aside.
    std::optional<QByteArray> m_unreadableDocument;
    bool m_runsActions = true;
    bool m_testRunsActions = false;
};
