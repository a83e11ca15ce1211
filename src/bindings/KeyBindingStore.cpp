/*
 * Loads the keypad bindings and the runs-actions switch from the settings when constructed, keeps
 * the bindings in memory and writes the encoded document back after every change. setBindings is
 * the one write path: set, clear and clearAll each build a new map and pass it there, so they all
 * save and signal the same way. dispatch looks up a position, passes actions that startsProgram
 * selects through the per-key launch limit, and hands a copy of the action to the runner by its
 * case. A stored document that fails to decode stays in the settings until the first save, which
 * copies it under the unreadable key and then overwrites it.
 */
#include "bindings/KeyBindingStore.h"

#include "bindings/ActionRunner.h"
#include "bindings/ActionTexts.h"
#include "bindings/KeyBindingsCodec.h"
#include "core/Clock.h"
#include "core/LogCategories.h"
#include "core/UserDefaults.h"

#include <limits>

namespace {

const SystemClock& systemClock()
{
    // A function-local static, built on first use and kept for the rest of the program; the
    // delegating constructor stores a reference to it, so it has to outlive every store.
    static const SystemClock clock;
    return clock;
}

} // namespace

KeyBindingStore::KeyBindingStore(UserDefaults& defaults, ActionRunner* runner, QObject* parent)
    : KeyBindingStore(defaults, runner, systemClock(), parent)
{
}

KeyBindingStore::KeyBindingStore(UserDefaults& defaults, ActionRunner* runner, const Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_runner(runner), m_clock(clock)
{
    const QString runsKey = QLatin1String(runsActionsKey);
    // An absent key reads as true; a present one goes through boolValue, which also falls back to
    // true.
    m_runsActions = m_defaults.hasObject(runsKey) ? m_defaults.boolValue(runsKey, true) : true;

    const QString key = QLatin1String(bindingsKey);
    if (m_defaults.hasObject(key)) {
        const QByteArray stored = m_defaults.dataValue(key);
        BindingsDecodeResult decoded = decodeBindings(stored);
        if (decoded.bindings) {
            m_bindings = std::move(*decoded.bindings);
            // A document that decoded is rewritten at once in the encoder's form, so extra members
            // or other spacing are replaced by the canonical text at start-up.
            save();
        } else {
            // Left as it is, so the user may still repair it; the next change copies it aside first (an empty
            // value holds nothing worth keeping).
            const QByteArray document = stored.isNull() ? m_defaults.value(key).toString().toUtf8() : stored;
            if (!document.trimmed().isEmpty())
                m_unreadableDocument = document;
            qCWarning(lcBindings,
                      "The stored key bindings cannot be read (%s%s%s); no key is bound. The document "
                      "is copied to %s before the next change replaces it",
                      qUtf8Printable(decoded.error), decoded.errorPath.isEmpty() ? "" : " at ",
                      qUtf8Printable(decoded.errorPath), unreadableKey);
        }
    }
}

KeyBindingStore::~KeyBindingStore() = default;

void KeyBindingStore::setBindings(const KeyBindings& bindings)
{
    // Compared before the assignment so that bindingsChanged fires only when some position really
    // differs.
    const bool changed = bindings != m_bindings;
    m_bindings = bindings;
    // Written even when equal: assigning replaces whatever is stored, including undecodable data.
    save();
    if (changed)
        Q_EMIT bindingsChanged();
}

void KeyBindingStore::setRunsActions(bool value)
{
    // Stored even when the value is unchanged; only the signal depends on a change.
    m_defaults.setBool(QLatin1String(runsActionsKey), value);
    if (value == m_runsActions)
        return;
    m_runsActions = value;
    Q_EMIT runsActionsChanged();
}

void KeyBindingStore::setTestRunsActions(bool value)
{
    if (value == m_testRunsActions)
        return;
    m_testRunsActions = value;
    Q_EMIT testRunsActionsChanged();
}

void KeyBindingStore::dispatch(qint64 position)
{
    // An unmapped raw number stands for itself; one beyond int must not wrap onto a real position.
    if (position < std::numeric_limits<int>::min() || position > std::numeric_limits<int>::max())
        return;
    // After the range check the cast is exact; without it 4294967297 (2^32 + 1) could narrow to 1
    // and run position 1's binding.
    const auto it = m_bindings.constFind(static_cast<int>(position));
    if (it == m_bindings.cend() || !m_runner)
        return;
    // Copied: the runner may change the bindings (a screen reacting to the action) while it runs.
    const KeyAction action = it.value();
    // Only actions that startsProgram selects are limited; admit takes the key's position and the
    // current time and returns run, drop with a beep, or a silent drop.
    if (startsProgram(action)) {
        switch (m_launchLimit.admit(position, m_clock.now())) {
        case LaunchLimit::Verdict::run:
            break;
        case LaunchLimit::Verdict::dropWithBeep:
            qCInfo(lcBindings, "Key %lld starts programs faster than %d times a second; presses are dropped", position,
                   LaunchLimit::maxLaunches);
            m_runner->beep();
            return;
        case LaunchLimit::Verdict::drop:
            return;
        }
    }
    // kind is the variant's index, so the accessor used in each case matches the held alternative
    // and never returns null.
    switch (action.kind()) {
    case KeyAction::Kind::shortcut:
        m_runner->postKeystroke(action.shortcutKey()->keyCode, action.shortcutKey()->modifiers);
        break;
    case KeyAction::Kind::rura:
        m_runner->runRura(*action.ruraAction());
        break;
    case KeyAction::Kind::macro:
        m_runner->runMacro(*action.macroAction());
        break;
    case KeyAction::Kind::link:
        m_runner->runLink(*action.linkAction());
        break;
    }
}

std::optional<KeyAction> KeyBindingStore::action(int position) const
{
    const auto it = m_bindings.constFind(position);
    if (it == m_bindings.cend())
        return std::nullopt;
    return it.value();
}

void KeyBindingStore::set(const std::optional<KeyAction>& action, int position)
{
    // Works on a copy so setBindings can compare old and new maps; binding an equal action or
    // removing an absent position still saves but emits nothing.
    KeyBindings next = m_bindings;
    if (action)
        next.insert(position, *action);
    else
        next.remove(position);
    setBindings(next);
}

bool KeyBindingStore::hasAction(int position) const
{
    return m_bindings.contains(position);
}

QString KeyBindingStore::symbolAt(int position) const
{
    const auto a = action(position);
    return a ? ActionTexts::symbol(*a) : QString();
}

QString KeyBindingStore::titleAt(int position) const
{
    const auto a = action(position);
    return a ? ActionTexts::title(*a, m_applicationNames) : QString();
}

void KeyBindingStore::clear(int position)
{
    set(std::nullopt, position);
}

void KeyBindingStore::clearAll()
{
    setBindings({});
}

void KeyBindingStore::save()
{
    if (m_unreadableDocument) {
        // Kept beside the new document, in the same write.
        m_defaults.appendToDataListSoon(QLatin1String(unreadableKey), {*std::exchange(m_unreadableDocument, {})});
    }
    // Each save writes the whole map, encoded by encodeBindings, over whatever was stored.
    m_defaults.setData(QLatin1String(bindingsKey), encodeBindings(m_bindings));
}
