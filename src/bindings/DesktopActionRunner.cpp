/*
 * Implements ActionRunner by handing each action to the part that executes it. Keystrokes and
 * typed text go to the KeyInjector, user scripts to a ScriptRunner, system actions to a
 * SystemActionRunner built with those scripts, and deck actions and the usage panel to a
 * DeckActionRunner. Each part tracks its own busy state, and every completion signal they send
 * leads to `emitIdleIfDone`, which emits `idle` only when none of the four is busy.
 */
#include "bindings/DesktopActionRunner.h"

#include "bindings/UrlText.h"
#include "platform/KeyInjector.h"
#include "platform/ModifierFlags.h"

namespace {

// Maximum UTF-16 code units per `postText` call.
constexpr qsizetype kChunkUnits = 16;
// Posted with no modifier flags after typed text when the macro asks for Return.
constexpr quint16 kReturnKeyCode = 36;

} // namespace

DesktopActionRunner::DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system,
                                         DisplayConfig& displays, ScriptsFolder& scripts, Clipboard& clipboard,
                                         FileChooser& chooser, UserDefaults& defaults, QObject* parent)
    : ActionRunner(parent), m_keys(keys), m_desktop(desktop), m_scripts(scripts, desktop),
      m_systemActions(system, displays, m_scripts, desktop), m_deck(desktop, clipboard, chooser, defaults)
{
    // All four completion signals share one handler, so idle is judged across every part.
    connect(&m_keys, &KeyInjector::idle, this, &DesktopActionRunner::emitIdleIfDone);
    connect(&m_scripts, &ScriptRunner::workFinished, this, &DesktopActionRunner::emitIdleIfDone);
    connect(&m_systemActions, &SystemActionRunner::workFinished, this, &DesktopActionRunner::emitIdleIfDone);
    connect(&m_deck, &DeckActionRunner::workFinished, this, &DesktopActionRunner::emitIdleIfDone);
}

// MARK: keystrokes and text

bool DesktopActionRunner::passesTrustGate()
{
    const KeySendingAvailability availability = m_keys.availability();
    // Only the WaylandUnsupported cause beeps; for other causes access is requested without a
    // sound.
    if (availability.available)
        return true;
    // A Wayland desktop that offers no way at all to send keys: the press must not vanish silently.
    if (availability.cause == KeySendingCause::WaylandUnsupported)
        m_desktop.beep();
    // Ask once for this attempt; the action itself is dropped, not queued.
    m_keys.requestAccess();
    return false;
}

void DesktopActionRunner::postKeystroke(quint16 keyCode, quint64 modifiers)
{
    if (!passesTrustGate())
        return;
    const quint64 flags = ModifierFlags::keystrokeFlags(modifiers);
    // A key-down and then a key-up with the same converted flags make one keystroke.
    m_keys.postKey(keyCode, flags, true);
    m_keys.postKey(keyCode, flags, false);
}

QStringList DesktopActionRunner::textChunks(const QString& text)
{
    QStringList chunks;
    // Empty text yields no chunks. Example: with 17 units where index 15 is a high surrogate and
    // 16 a low one, the chunks are 15 units and then 2.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype length = std::min(kChunkUnits, text.size() - start);
        // A cut between the two halves of a surrogate pair would leave each chunk with half a character;
        // such a cut moves one unit earlier and the whole pair starts the next chunk.
        const qsizetype end = start + length;
        // `length > 1` keeps every chunk at least one unit long, so the loop always advances.
        if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate() && length > 1)
            --length;
        chunks.append(text.mid(start, length));
        start += length;
    }
    return chunks;
}

void DesktopActionRunner::typeUnicodeText(const QString& text, bool pressReturn)
{
    // The gate is checked once for the whole text, so text is never typed in part because of
    // access.
    if (!passesTrustGate())
        return;
    for (const QString& chunk : textChunks(text))
        m_keys.postText(chunk);
    // Return is posted only after every chunk.
    if (pressReturn) {
        m_keys.postKey(kReturnKeyCode, 0, true);
        m_keys.postKey(kReturnKeyCode, 0, false);
    }
}

// MARK: the other kinds of action

void DesktopActionRunner::runRura(RuraAction action)
{
    m_deck.run(action);
}

void DesktopActionRunner::setUsagePanel(UsagePanelToggle* panel)
{
    m_deck.setUsagePanel(panel);
}

void DesktopActionRunner::runMacro(const MacroAction& action)
{
    switch (action.kind()) {
    case MacroAction::Kind::typeText:
        typeUnicodeText(action.text(), action.pressReturn());
        break;
    case MacroAction::Kind::openURL:
        openTypedUrl(action.text());
        break;
    case MacroAction::Kind::openApp:
        m_desktop.openApplication(action.path());
        break;
    }
}

void DesktopActionRunner::runLink(const LinkAction& action)
{
    switch (action.kind()) {
    case LinkAction::Kind::openApp:
        m_desktop.openApplication(action.path());
        break;
    case LinkAction::Kind::openURL:
        openTypedUrl(action.text());
        break;
    case LinkAction::Kind::openFile:
        m_desktop.openFile(action.path());
        break;
    case LinkAction::Kind::runScript:
        m_scripts.runScript(action.name());
        break;
    case LinkAction::Kind::system:
        m_systemActions.run(action.systemAction());
        break;
    }
}

void DesktopActionRunner::openTypedUrl(const QString& text)
{
    // Text that `urlForText` cannot turn into a URL opens nothing.
    if (const auto url = UrlText::urlForText(text))
        UrlText::openUrlText(m_desktop, *url);
}

// MARK: bookkeeping

bool DesktopActionRunner::isBusy() const
{
    // Busy while any of the four parts has work left.
    return m_keys.isBusy() || m_scripts.isBusy() || m_systemActions.isBusy() || m_deck.isBusy();
}

void DesktopActionRunner::emitIdleIfDone()
{
    // Any part finishing triggers this check; idle is emitted only once all parts are done.
    if (!isBusy())
        Q_EMIT idle();
}
