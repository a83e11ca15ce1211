#pragma once

#include "bindings/ActionRunner.h"
#include "platform/Desktop.h"

#include <QSet>
#include <QStringList>

#include <optional>

class DisplayConfig;
class KeyInjector;
class ShortcutsTool;
class SystemControl;
class UserDefaults;

/// The action runner of the desktop: keystrokes and text through the key injector, launches and system
/// actions through the desktop services, and the routing between the Claude desktop app and the web.
///
/// Its logic needs no platform: every effect goes through the injected interfaces. Calls return at once;
/// keystrokes and text are queued by the injector in the order they were asked for, and user shortcuts and
/// system commands finish in the background. The only feedback of a failure is the beep, in exactly these
/// cases: a user shortcut that fails or cannot start, a mute or volume change that fails, and a mirroring
/// toggle with fewer than two displays.
class DesktopActionRunner final : public ActionRunner
{
    Q_OBJECT

public:
    DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system, DisplayConfig& displays,
                        ShortcutsTool& shortcuts, UserDefaults& defaults, QObject* parent = nullptr);

    void postKeystroke(quint16 keyCode, quint64 modifiers) override;
    /// Logs that deck actions are not available yet and does nothing else.
    void runRura(RuraAction action) override;
    void runMacro(const MacroAction& action) override;
    void runLink(const LinkAction& action) override;
    bool isBusy() const override;

    /// Types `text` exactly, in chunks of 16 UTF-16 units, then Return when asked.
    void typeUnicodeText(const QString& text, bool pressReturn);
    void runSystem(SystemAction action);
    /// Opens the URL written in `text`; false when it is no URL or was not opened.
    bool openURLString(const QString& text);
    /// Runs the user's shortcut `name` in the background; a non-zero status beeps. A shortcut that is still
    /// running is not started again: the second press beeps.
    void runNamedShortcut(const QString& name);
    /// The user's shortcuts in the tool's order, blank names dropped. May block: call it off the main thread.
    QStringList listShortcuts() const;
    /// Mirrors every other display onto the main one, or ends mirroring when any display is mirrored.
    void toggleMirroring();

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
    UserDefaults& m_defaults;
    int m_background = 0;
    QSet<QString> m_runningShortcuts;
};
