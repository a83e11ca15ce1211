#pragma once

#include "bindings/ActionRunner.h"
#include "platform/Desktop.h"

#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class Clipboard;
struct ClipboardText;
class DisplayConfig;
class FileChooser;
class KeyInjector;
class ShortcutsTool;
class SystemControl;
class UsagePanelToggle;
class UserDefaults;

/// The action runner of the desktop: keystrokes and text through the key injector, launches and system
/// actions through the desktop services, and the routing between the Claude desktop app and the web.
///
/// Its logic needs no platform: every effect goes through the injected interfaces. Calls return at once;
/// keystrokes and text are queued by the injector in the order they were asked for, and user shortcuts and
/// system commands finish in the background. The only feedback of a failure is the beep, in exactly these
/// cases: a user shortcut that fails or cannot start, a mute or volume change that fails, a mirroring toggle
/// with fewer than two displays, a clipboard action without text to send, and a system action this desktop
/// offers no way to do.
///
/// The runner is busy (`isBusy()`) while the folder chooser it opened waits for an answer and while the
/// relaunch after a restart is pending.
class DesktopActionRunner final : public ActionRunner
{
    Q_OBJECT

public:
    /// Runs `task` once, `delayMs` from now, on the main thread.
    using Scheduler = std::function<void(int delayMs, std::function<void()> task)>;

    /// How long after a quit request the desktop app is brought back.
    static constexpr int relaunchDelayMs = 1500;
    /// Clipboard text longer than this (in characters) is cut and `clipboardCutSuffix` appended.
    static constexpr qsizetype clipboardLimit = 6000;
    /// A message longer than this (in characters, before encoding) never goes through the desktop deep link.
    static constexpr qsizetype deepLinkMessageLimit = 1024;
    static const QString clipboardCutSuffix;

    DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system, DisplayConfig& displays,
                        ShortcutsTool& shortcuts, Clipboard& clipboard, FileChooser& chooser, UserDefaults& defaults,
                        QObject* parent = nullptr);

    /// The usage panel that the `usagePanel` action shows and closes; null (the default) makes it do nothing.
    void setUsagePanel(UsagePanelToggle* panel) { m_usagePanel = panel; }
    /// Replaces how deferred work is scheduled (a single-shot timer of the runner by default); for tests.
    void setScheduler(Scheduler scheduler);

    void postKeystroke(quint16 keyCode, quint64 modifiers) override;
    void runRura(RuraAction action) override;
    void runMacro(const MacroAction& action) override;
    void runLink(const LinkAction& action) override;
    bool isBusy() const override;

    /// Types `text` exactly, in chunks of 16 UTF-16 units, then Return when asked.
    void typeUnicodeText(const QString& text, bool pressReturn);
    void runSystem(SystemAction action);
    /// A new chat: the web page "/new" when the web is preferred or the app is missing, else the app's deep
    /// link, else the running app brought forward, else the app launched.
    void startNewChat();
    /// Asks the running desktop app to quit and brings it back `relaunchDelayMs` later; launches it at once
    /// when it does not run.
    void restartDesktopApp();
    /// Brings the desktop app forward when it still runs, else launches it, else opens the web host.
    void relaunchDesktopApp();
    /// Asks for a folder without blocking and opens a Claude Code session there; a second call while the
    /// chooser is open brings it forward.
    void openCodeInChosenFolder();
    /// Reads the clipboard without waiting and sends its text, after `prompt` and a blank line when one is
    /// given, to a new chat; beeps when there is no text to send (none, only blanks, or the clipboard could not
    /// be read in time or at all).
    void askWithClipboard(const std::optional<QString>& prompt);
    /// Opens Claude Code's configuration folder in the file manager; a missing folder opens nothing.
    void openConfigFolder();

    /// The ready-made prompt of a clipboard action; none for `askClipboard` and every other action.
    static std::optional<QString> clipboardPrompt(RuraAction action);
    /// Claude Code's configuration folder: `CLAUDE_CONFIG_DIR` when set and not empty, else `home` + "/.claude".
    static QString claudeConfigFolder(const QProcessEnvironment& environment, const QString& home);
    /// The current user's home folder from the user database, else the one Qt reports.
    static QString userHomeFolder();

    /// Opens the URL written in `text`; false when it is no URL or was not opened.
    bool openURLString(const QString& text);
    /// Runs the user's shortcut `name` in the background; a non-zero status beeps. A shortcut that is still
    /// running is not started again: the second press beeps.
    void runNamedShortcut(const QString& name);
    /// The user's shortcuts in the tool's order, blank names dropped. May block: call it off the main thread.
    QStringList listShortcuts() const;
    /// Mirrors every other display onto the main one, or ends mirroring when any display is mirrored.
    void toggleMirroring();
    /// False for a system action this desktop offers no way to do (turning the displays off or mirroring them
    /// on some Wayland desktops); pressing its key only beeps.
    bool supportsSystemAction(SystemAction action) const;

    /// Where the Claude desktop app is installed, if it is.
    std::optional<QString> desktopAppURL() const;
    /// The running Claude desktop app, if any.
    std::optional<RunningApplication> runningDesktopApp() const;
    /// The "preferWebChat" setting, read at every use.
    bool preferWebChat() const;
    /// Opens a deep link; true when the desktop opened it.
    bool openDeepLink(const QString& text);
    /// Opens "https://" + host + path in the browser.
    void openWebPage(const QString& host, const QString& path);
    /// The chat deep link with `desktopPath` when the app may be used and opens it, else the web page
    /// "/" + `webPath`.
    void openDesktopOrWeb(const QString& desktopPath, const QString& webPath);
    /// The code deep link when the app may be used and opens it, else the web page "/code".
    void openCodeSession(const QString& path, const QString& query);

    /// `text` cut into chunks of 16 UTF-16 units, never between the halves of a surrogate pair.
    static QStringList textChunks(const QString& text);
    /// The URL a URL text opens: trimmed, "https://" in front when it holds no "://"; none when blank.
    static std::optional<QString> urlForText(const QString& text);
    /// "claude://" + assistant web host + "/" + path.
    static QString chatDeepLink(const QString& path);
    /// "claude://code/" + path + "?" + query + "source=desktop_action"; a query is empty or ends with "&".
    static QString codeDeepLink(const QString& path, const QString& query);

private:
    bool passesTrustGate();
    void sendClipboard(const std::optional<QString>& prompt, const ClipboardText& read);
    void refuseUnsupported(SystemAction action);
    void openUrlText(const QString& text);
    void changeVolume(int step);
    void beep();
    void startBackground();
    void finishBackground();
    void emitIdleIfDone();

    KeyInjector& m_keys;
    Desktop& m_desktop;
    SystemControl& m_system;
    DisplayConfig& m_displays;
    ShortcutsTool& m_shortcuts;
    Clipboard& m_clipboard;
    FileChooser& m_chooser;
    UserDefaults& m_defaults;
    UsagePanelToggle* m_usagePanel = nullptr;
    Scheduler m_scheduler;
    int m_background = 0;
    QSet<QString> m_runningShortcuts;
};
