/*
 * Turns each ActionRunner call into one text line appended to the call list, so a test can compare
 * the runner's whole history as a string list. The describe helpers build the text for macro and
 * link actions. The busy flag is set only by the test, and finishWork clears it.
 */
#include "FakeActionRunner.h"

void FakeActionRunner::postKeystroke(quint16 keyCode, quint64 modifiers)
{
    m_calls.append(QStringLiteral("postKeystroke %1 %2").arg(keyCode).arg(modifiers));
}

void FakeActionRunner::runRura(RuraAction action)
{
    m_calls.append(QStringLiteral("runRura ") + action.rawValue());
}

void FakeActionRunner::runMacro(const MacroAction& action)
{
    m_calls.append(QStringLiteral("runMacro ") + describe(action));
}

void FakeActionRunner::runLink(const LinkAction& action)
{
    m_calls.append(QStringLiteral("runLink ") + describe(action));
}

// The flag is cleared before idle() is emitted, so a handler that asks isBusy() already sees
// false.
void FakeActionRunner::finishWork()
{
    m_busy = false;
    Q_EMIT idle();
}

QString FakeActionRunner::describe(const MacroAction& action)
{
    switch (action.kind()) {
    case MacroAction::Kind::typeText:
        // pressReturn is written as the word true or false, e.g. "typeText hello true".
        return QStringLiteral("typeText %1 %2").arg(action.text(), action.pressReturn() ? "true" : "false");
    case MacroAction::Kind::openURL:
        return QStringLiteral("openURL ") + action.text();
    case MacroAction::Kind::openApp:
        return QStringLiteral("openApp ") + action.path();
    }
    // A kind outside the switch gives an empty string, so the call line is just "runMacro " with
    // its trailing space.
    return {};
}

QString FakeActionRunner::describe(const LinkAction& action)
{
    switch (action.kind()) {
    case LinkAction::Kind::openApp:
        return QStringLiteral("openApp ") + action.path();
    case LinkAction::Kind::openURL:
        return QStringLiteral("openURL ") + action.text();
    case LinkAction::Kind::openFile:
        return QStringLiteral("openFile ") + action.path();
    case LinkAction::Kind::runScript:
        // A runScript link is recorded under the word runShortcut, so tests must expect that word.
        return QStringLiteral("runShortcut ") + action.name();
    case LinkAction::Kind::system:
        return QStringLiteral("system ") + action.systemAction().rawValue();
    }
    return {};
}
