#pragma once

#include "bindings/RuraAction.h"
#include "platform/Desktop.h"

#include <QObject>
#include <QProcessEnvironment>

#include <functional>
#include <optional>

class Clipboard;
struct ClipboardText;
class FileChooser;
class UsagePanelToggle;
class UserDefaults;

/// Runs the deck's assistant actions and routes each between the Claude desktop app and the web: the app's
/// deep links when it is installed, opens them and the web is not preferred ("preferWebChat"), else the web
/// pages; the clipboard sent with a ready-made prompt; a restart of the app; a Claude Code session in a
/// chosen folder; the usage panel.
///
/// Calls return at once. The runner is busy (`isBusy()`) while the folder chooser it opened waits for an
/// answer and while the relaunch after a restart is pending. The only feedback of a failure is the beep of a
/// clipboard action without text to send.
class DeckActionRunner : public QObject
{
    Q_OBJECT

public:
    /// Runs `task` once, `delayMs` from now, on the main thread.
    using Scheduler = std::function<void(int delayMs, std::function<void()> task)>;

    /// The setting that sends chats to the web even where the desktop app is installed (false when never
    /// written; read at every use).
    static constexpr char preferWebChatKey[] = "preferWebChat";
    /// How long after a quit request the desktop app is brought back.
    static constexpr int relaunchDelayMs = 1500;
    /// Clipboard text longer than this (in characters) is cut and `clipboardCutSuffix` appended.
    static constexpr qsizetype clipboardLimit = 6000;
    /// A message longer than this (in characters, before encoding) never goes through the desktop deep link.
    static constexpr qsizetype deepLinkMessageLimit = 1024;
    static const QString clipboardCutSuffix;

    DeckActionRunner(Desktop& desktop, Clipboard& clipboard, FileChooser& chooser, UserDefaults& defaults,
                     QObject* parent = nullptr);

    /// The usage panel that the `usagePanel` action shows and closes; null (the default) makes it do nothing.
    void setUsagePanel(UsagePanelToggle* panel) { m_usagePanel = panel; }
    /// Replaces how deferred work is scheduled (a single-shot timer of the runner by default); for tests.
    void setScheduler(Scheduler scheduler);

    void run(RuraAction action);
    bool isBusy() const { return m_background > 0; }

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

    /// The ready-made prompt of a clipboard action; none for `askClipboard` and every other action.
    static std::optional<QString> clipboardPrompt(RuraAction action);
    /// Claude Code's configuration folder: `CLAUDE_CONFIG_DIR` when set and not empty, else `home` + "/.claude".
    static QString claudeConfigFolder(const QProcessEnvironment& environment, const QString& home);
    /// The current user's home folder from the user database, else the one Qt reports.
    static QString userHomeFolder();
    /// "claude://" + assistant web host + "/" + path.
    static QString chatDeepLink(const QString& path);
    /// "claude://code/" + path + "?" + query + "source=desktop_action"; a query is empty or ends with "&".
    static QString codeDeepLink(const QString& path, const QString& query);

Q_SIGNALS:
    /// A chooser's answer or a pending relaunch has been handled.
    void workFinished();

private:
    void sendClipboard(const std::optional<QString>& prompt, const ClipboardText& read);
    void finishBackground();

    Desktop& m_desktop;
    Clipboard& m_clipboard;
    FileChooser& m_chooser;
    UserDefaults& m_defaults;
    UsagePanelToggle* m_usagePanel = nullptr;
    Scheduler m_scheduler;
    int m_background = 0;
};
