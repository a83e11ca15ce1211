#pragma once

#include "bindings/ActionRunner.h"
#include "bindings/DeckActionRunner.h"
#include "bindings/ScriptRunner.h"
#include "bindings/SystemActionRunner.h"

#include <QStringList>

class Clipboard;
class DisplayConfig;
class FileChooser;
class KeyInjector;
class ScriptsFolder;
class SystemControl;
class UserDefaults;

/// The action runner of the desktop: the dispatcher of every bound action. It sends keystrokes and text
/// through the key injector and opens what macros and links name through the desktop; links that run a
/// script go to its `ScriptRunner`, system actions to its `SystemActionRunner`, deck actions to its
/// `DeckActionRunner`.
///
/// Its logic needs no platform: every effect goes through the injected interfaces. Calls return at once;
/// keystrokes and text are queued by the injector in the order they were asked for, and scripts and system
/// commands finish in the background. A keystroke or text that cannot be sent is dropped, and beeps where
/// the session offers no way to send keys at all. The runner is busy while the injector or any of its three
/// parts is.
class DesktopActionRunner final : public ActionRunner
{
    Q_OBJECT

public:
    DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system, DisplayConfig& displays,
                        ScriptsFolder& scripts, Clipboard& clipboard, FileChooser& chooser, UserDefaults& defaults,
                        QObject* parent = nullptr);

    void postKeystroke(quint16 keyCode, quint64 modifiers) override;
    void runRura(RuraAction action) override;
    void runMacro(const MacroAction& action) override;
    void runLink(const LinkAction& action) override;
    bool isBusy() const override;
    void setUsagePanel(UsagePanelToggle* panel) override;

    /// Types `text` exactly, in chunks of 16 UTF-16 units, then Return when asked.
    void typeUnicodeText(const QString& text, bool pressReturn);

    DeckActionRunner& deck() { return m_deck; }
    SystemActionRunner& systemActions() { return m_systemActions; }
    ScriptRunner& scripts() { return m_scripts; }

    /// `text` cut into chunks of 16 UTF-16 units, never between the halves of a surrogate pair.
    static QStringList textChunks(const QString& text);

private:
    bool passesTrustGate();
    void openTypedUrl(const QString& text);
    void emitIdleIfDone();

    KeyInjector& m_keys;
    Desktop& m_desktop;
    ScriptRunner m_scripts;
    SystemActionRunner m_systemActions;
    DeckActionRunner m_deck;
};
