#include "bindings/DesktopActionRunner.h"

#include "core/BuildConfig.h"
#include "core/UserDefaults.h"
#include "platform/DisplayConfig.h"
#include "platform/KeyInjector.h"
#include "platform/ModifierFlags.h"
#include "platform/ShortcutsTool.h"
#include "platform/SystemControl.h"

#include <QPointer>
#include <QUrl>

namespace {

constexpr qsizetype kChunkUnits = 16;
constexpr quint16 kReturnKeyCode = 36;
constexpr int kVolumeStep = 7;
constexpr char kFocusOnShortcut[] = "Rizovo 방해금지 켜기";
constexpr char kFocusOffShortcut[] = "Rizovo 방해금지 끄기";

} // namespace

DesktopActionRunner::DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system,
                                         DisplayConfig& displays, ShortcutsTool& shortcuts, UserDefaults& defaults,
                                         QObject* parent)
    : ActionRunner(parent), m_keys(keys), m_desktop(desktop), m_system(system), m_displays(displays),
      m_shortcuts(shortcuts), m_defaults(defaults)
{
    connect(&m_keys, &KeyInjector::idle, this, &DesktopActionRunner::emitIdleIfDone);
}

// MARK: keystrokes and text

bool DesktopActionRunner::passesTrustGate()
{
    const KeySendingAvailability availability = m_keys.availability();
    if (availability.available)
        return true;
    // A Wayland desktop that offers no way at all to send keys: the press must not vanish silently.
    if (availability.cause == KeySendingCause::WaylandUnsupported)
        beep();
    // Ask once for this attempt; the action itself is dropped, not queued.
    m_keys.requestAccess();
    return false;
}

void DesktopActionRunner::postKeystroke(quint16 keyCode, quint64 modifiers)
{
    if (!passesTrustGate())
        return;
    const quint64 flags = ModifierFlags::keystrokeFlags(modifiers);
    m_keys.postKey(keyCode, flags, true);
    m_keys.postKey(keyCode, flags, false);
}

QStringList DesktopActionRunner::textChunks(const QString& text)
{
    QStringList chunks;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype length = std::min(kChunkUnits, text.size() - start);
        // A cut between the two halves of a surrogate pair would leave each chunk with half a character;
        // such a cut moves one unit earlier and the whole pair starts the next chunk.
        const qsizetype end = start + length;
        if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate() && length > 1)
            --length;
        chunks.append(text.mid(start, length));
        start += length;
    }
    return chunks;
}

void DesktopActionRunner::typeUnicodeText(const QString& text, bool pressReturn)
{
    if (!passesTrustGate())
        return;
    for (const QString& chunk : textChunks(text))
        m_keys.postText(chunk);
    if (pressReturn) {
        m_keys.postKey(kReturnKeyCode, 0, true);
        m_keys.postKey(kReturnKeyCode, 0, false);
    }
}

// MARK: macros, links and system actions

void DesktopActionRunner::runRura(RuraAction action)
{
    qInfo("Deck actions are not available yet; %s did nothing", qPrintable(action.rawValue()));
}

void DesktopActionRunner::runMacro(const MacroAction& action)
{
    switch (action.kind()) {
    case MacroAction::Kind::typeText:
        typeUnicodeText(action.text(), action.pressReturn());
        break;
    case MacroAction::Kind::openURL:
        openUrlText(action.text());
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
        openUrlText(action.text());
        break;
    case LinkAction::Kind::openFile:
        m_desktop.openFile(action.path());
        break;
    case LinkAction::Kind::runShortcut:
        runNamedShortcut(action.name());
        break;
    case LinkAction::Kind::system:
        runSystem(action.systemAction());
        break;
    }
}

void DesktopActionRunner::runSystem(SystemAction action)
{
    switch (action.value()) {
    case SystemAction::focusOn:
        runNamedShortcut(QString::fromUtf8(kFocusOnShortcut));
        break;
    case SystemAction::focusOff:
        runNamedShortcut(QString::fromUtf8(kFocusOffShortcut));
        break;
    case SystemAction::mirroringToggle:
        toggleMirroring();
        break;
    case SystemAction::displaySettings:
        m_system.openDisplaySettings();
        break;
    case SystemAction::sleepDisplay:
        m_system.sleepDisplay();
        break;
    case SystemAction::lockScreen:
        m_system.lockScreen();
        break;
    case SystemAction::screenSaver:
        m_system.startScreenSaver();
        break;
    case SystemAction::muteToggle: {
        startBackground();
        m_system.toggleMute([self = QPointer(this)](bool ok) {
            if (!self)
                return;
            if (!ok)
                self->beep();
            self->finishBackground();
        });
        break;
    }
    case SystemAction::volumeUp:
        changeVolume(kVolumeStep);
        break;
    case SystemAction::volumeDown:
        changeVolume(-kVolumeStep);
        break;
    case SystemAction::screenshot:
        m_system.captureArea();
        break;
    }
}

void DesktopActionRunner::changeVolume(int step)
{
    startBackground();
    m_system.outputVolume([self = QPointer(this), step](std::optional<int> volume) {
        if (!self)
            return;
        if (!volume) {
            self->beep();
            self->finishBackground();
            return;
        }
        self->m_system.setOutputVolume(std::clamp(*volume + step, 0, 100), [self](bool ok) {
            if (!self)
                return;
            if (!ok)
                self->beep();
            self->finishBackground();
        });
    });
}

void DesktopActionRunner::toggleMirroring()
{
    const QList<DisplayId> displays = m_displays.onlineDisplays();
    if (displays.size() < 2) {
        // Nothing to mirror onto: the display settings let the user attach a display.
        beep();
        m_system.openDisplaySettings();
        return;
    }
    const DisplayId main = m_displays.mainDisplay();
    DisplayId target = main;
    for (const DisplayId display : displays) {
        if (m_displays.isInMirrorSet(display)) {
            target = 0;
            break;
        }
    }
    QList<DisplayId> others;
    for (const DisplayId display : displays) {
        if (display != main)
            others.append(display);
    }
    m_displays.configureMirroring(others, target);
}

std::optional<QString> DesktopActionRunner::urlForText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!trimmed.contains(QStringLiteral("://")))
        return QStringLiteral("https://") + trimmed;
    return trimmed;
}

void DesktopActionRunner::openUrlText(const QString& text)
{
    if (const auto url = urlForText(text))
        openURLString(*url);
}

bool DesktopActionRunner::openURLString(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // Only absolute URLs are handed on: a relative one names nothing a handler could open.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return m_desktop.openUrl(url);
}

void DesktopActionRunner::runNamedShortcut(const QString& name)
{
    // A second press while the script still runs would start a second copy working on the same things.
    if (m_runningShortcuts.contains(name)) {
        qInfo("Shortcut script \"%s\" is still running; not started again", qPrintable(name));
        beep();
        return;
    }
    m_runningShortcuts.insert(name);
    startBackground();
    m_shortcuts.runShortcut(name, [self = QPointer(this), name](int status) {
        if (!self)
            return;
        self->m_runningShortcuts.remove(name);
        if (status != 0)
            self->beep();
        self->finishBackground();
    });
}

QStringList DesktopActionRunner::listShortcuts() const
{
    QStringList names = m_shortcuts.listShortcuts();
    names.removeIf([](const QString& name) { return name.isEmpty(); });
    return names;
}

// MARK: desktop app and web routing

std::optional<QString> DesktopActionRunner::desktopAppURL() const
{
    for (const char* id : BuildConfig::desktopAppIds) {
        if (auto path = m_desktop.applicationPath(QString::fromLatin1(id)))
            return path;
    }
    return std::nullopt;
}

std::optional<RunningApplication> DesktopActionRunner::runningDesktopApp() const
{
    for (const char* id : BuildConfig::desktopAppIds) {
        if (auto application = m_desktop.runningApplication(QString::fromLatin1(id)))
            return application;
    }
    return std::nullopt;
}

bool DesktopActionRunner::preferWebChat() const
{
    return m_defaults.boolValue(QStringLiteral("preferWebChat"), false);
}

QString DesktopActionRunner::chatDeepLink(const QString& path)
{
    return QStringLiteral("claude://") + QLatin1String(BuildConfig::assistantWebHost) + QLatin1Char('/') + path;
}

QString DesktopActionRunner::codeDeepLink(const QString& path, const QString& query)
{
    return QStringLiteral("claude://code/") + path + QLatin1Char('?') + query + QStringLiteral("source=desktop_action");
}

bool DesktopActionRunner::openDeepLink(const QString& text)
{
    return openURLString(text);
}

void DesktopActionRunner::openWebPage(const QString& host, const QString& path)
{
    openURLString(QStringLiteral("https://") + host + path);
}

void DesktopActionRunner::openDesktopOrWeb(const QString& desktopPath, const QString& webPath)
{
    if (!preferWebChat() && desktopAppURL() && openDeepLink(chatDeepLink(desktopPath)))
        return;
    openWebPage(QLatin1String(BuildConfig::assistantWebHost), QLatin1Char('/') + webPath);
}

void DesktopActionRunner::openCodeSession(const QString& path, const QString& query)
{
    if (!preferWebChat() && desktopAppURL() && openDeepLink(codeDeepLink(path, query)))
        return;
    openWebPage(QLatin1String(BuildConfig::assistantWebHost), QStringLiteral("/code"));
}

// MARK: feedback and bookkeeping

void DesktopActionRunner::beep()
{
    m_desktop.beep();
}

bool DesktopActionRunner::isBusy() const
{
    return m_background > 0 || m_keys.isBusy();
}

void DesktopActionRunner::startBackground()
{
    ++m_background;
}

void DesktopActionRunner::finishBackground()
{
    if (m_background > 0)
        --m_background;
    emitIdleIfDone();
}

void DesktopActionRunner::emitIdleIfDone()
{
    if (!isBusy())
        Q_EMIT idle();
}
