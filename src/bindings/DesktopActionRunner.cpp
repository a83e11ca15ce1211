#include "bindings/DesktopActionRunner.h"

#include "bindings/UsagePanelToggle.h"
#include "core/BuildConfig.h"
#include "core/LogCategories.h"
#include "core/TextUtils.h"
#include "core/UserDefaults.h"
#include "platform/Clipboard.h"
#include "platform/DisplayConfig.h"
#include "platform/FileChooser.h"
#include "platform/KeyInjector.h"
#include "platform/ModifierFlags.h"
#include "platform/ShortcutsTool.h"
#include "platform/SystemControl.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr qsizetype kChunkUnits = 16;
constexpr quint16 kReturnKeyCode = 36;
constexpr int kVolumeStep = 7;
constexpr char kFocusOnShortcut[] = "Rizovo 방해금지 켜기";
constexpr char kFocusOffShortcut[] = "Rizovo 방해금지 끄기";

constexpr char kSummarizePrompt[] =
    "다음 내용을 요약해줘.\n- 핵심 주장과 결론을 먼저 한두 문장으로\n- 이어서 중요한 세부 "
    "내용을 불릿 3~5개로\n- 원문에 없는 내용은 추가하지 마";
constexpr char kTranslatePrompt[] =
    "다음 텍스트를 번역해줘. 한국어면 영어로, 다른 언어면 한국어로.\n- 직역 대신 의미가 그대로 전달되는 자연스러운 "
    "문장으로\n- 전문 용어는 번역 뒤 괄호에 원어를 병기\n- 번역문만 출력하고 다른 설명은 붙이지 마";
constexpr char kExplainCodePrompt[] =
    "다음 코드를 설명해줘.\n- 먼저 이 코드가 전체적으로 무슨 일을 하는지 한 문단으로\n- 핵심 로직을 흐름 순서대로 "
    "단계별로\n- 버그 가능성이나 개선할 점이 있으면 마지막에 따로 정리";
constexpr char kProofreadPrompt[] =
    "다음 글에서 이상한 부분을 찾아 고쳐줘.\n- 맞춤법·띄어쓰기 오류\n- 어색한 어순과 문장 구조\n- 문맥에 맞지 않는 "
    "단어\n원래 어조와 의미는 유지해. 고친 글 전체를 먼저 보여주고, 무엇을 왜 고쳤는지 목록으로 알려줘.";

constexpr char kFolderMessage[] = "Claude Code를 열 폴더를 선택하세요";
constexpr char kFolderAccept[] = "이 폴더로 열기";

QString webHost()
{
    return QLatin1String(BuildConfig::assistantWebHost);
}

} // namespace

const QString DesktopActionRunner::clipboardCutSuffix = QStringLiteral("\n…(이하 생략)");

DesktopActionRunner::DesktopActionRunner(KeyInjector& keys, Desktop& desktop, SystemControl& system,
                                         DisplayConfig& displays, ShortcutsTool& shortcuts, Clipboard& clipboard,
                                         FileChooser& chooser, UserDefaults& defaults, QObject* parent)
    : ActionRunner(parent), m_keys(keys), m_desktop(desktop), m_system(system), m_displays(displays),
      m_shortcuts(shortcuts), m_clipboard(clipboard), m_chooser(chooser), m_defaults(defaults)
{
    connect(&m_keys, &KeyInjector::idle, this, &DesktopActionRunner::emitIdleIfDone);
    setScheduler({});
}

void DesktopActionRunner::setScheduler(Scheduler scheduler)
{
    if (scheduler) {
        m_scheduler = std::move(scheduler);
        return;
    }
    // The runner is the timer's context: a relaunch still pending when the runner goes never runs.
    m_scheduler = [this](int delayMs, std::function<void()> task) { QTimer::singleShot(delayMs, this, task); };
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
    switch (action.value()) {
    case RuraAction::usagePanel:
        if (m_usagePanel)
            m_usagePanel->toggleUsagePanel();
        else
            qInfo("No usage panel is connected; %s did nothing", qPrintable(action.rawValue()));
        break;
    case RuraAction::usageWeb:
        openWebPage(webHost(), QStringLiteral("/settings/usage"));
        break;
    case RuraAction::statusPage:
        openWebPage(QLatin1String(BuildConfig::statusPageHost), QString());
        break;
    case RuraAction::newChat:
        startNewChat();
        break;
    case RuraAction::restartClaudeApp:
        restartDesktopApp();
        break;
    case RuraAction::openClaudeWeb:
        openWebPage(webHost(), QString());
        break;
    case RuraAction::recents:
        openDesktopOrWeb(QStringLiteral("chat"), QStringLiteral("recents"));
        break;
    case RuraAction::projects:
        openDesktopOrWeb(QStringLiteral("project"), QStringLiteral("projects"));
        break;
    case RuraAction::artifacts:
        openDesktopOrWeb(QStringLiteral("epitaxy/apps"), QStringLiteral("artifacts"));
        break;
    case RuraAction::design:
        openWebPage(webHost(), QStringLiteral("/design"));
        break;
    case RuraAction::openClaudeCode:
        openCodeSession(QStringLiteral("new"), QString());
        break;
    case RuraAction::continueClaudeCode:
        openCodeSession(QStringLiteral("continue"), QStringLiteral("session=last&"));
        break;
    case RuraAction::claudeCodeInFolder:
        openCodeInChosenFolder();
        break;
    case RuraAction::claudeCodeWeb:
        openWebPage(webHost(), QStringLiteral("/code"));
        break;
    case RuraAction::openClaudeConfigFolder:
        openConfigFolder();
        break;
    case RuraAction::askClipboard:
    case RuraAction::summarizeClipboard:
    case RuraAction::translateClipboard:
    case RuraAction::explainCodeClipboard:
    case RuraAction::proofreadClipboard:
        askWithClipboard(clipboardPrompt(action));
        break;
    case RuraAction::openConsole:
        openWebPage(QLatin1String(BuildConfig::consoleHost), QString());
        break;
    case RuraAction::openDocs:
        openWebPage(QLatin1String(BuildConfig::documentationHost), QString());
        break;
    }
}

std::optional<QString> DesktopActionRunner::clipboardPrompt(RuraAction action)
{
    switch (action.value()) {
    case RuraAction::summarizeClipboard:
        return QString::fromUtf8(kSummarizePrompt);
    case RuraAction::translateClipboard:
        return QString::fromUtf8(kTranslatePrompt);
    case RuraAction::explainCodeClipboard:
        return QString::fromUtf8(kExplainCodePrompt);
    case RuraAction::proofreadClipboard:
        return QString::fromUtf8(kProofreadPrompt);
    default:
        return std::nullopt;
    }
}

// MARK: deck operations

void DesktopActionRunner::startNewChat()
{
    if (preferWebChat() || !desktopAppURL()) {
        openWebPage(webHost(), QStringLiteral("/new"));
        return;
    }
    if (openDeepLink(chatDeepLink(QStringLiteral("new"))))
        return;
    if (const auto application = runningDesktopApp()) {
        m_desktop.activateApplication(*application);
        return;
    }
    if (const auto path = desktopAppURL()) {
        m_desktop.openApplication(*path);
        return;
    }
    openWebPage(webHost(), QString());
}

void DesktopActionRunner::restartDesktopApp()
{
    const auto application = runningDesktopApp();
    if (!application) {
        relaunchDesktopApp();
        return;
    }
    m_desktop.terminateApplication(*application);
    // The relaunch runs even when the app has not quit yet; then it only brings the app forward.
    startBackground();
    m_scheduler(relaunchDelayMs, [this] {
        relaunchDesktopApp();
        finishBackground();
    });
}

void DesktopActionRunner::relaunchDesktopApp()
{
    if (const auto application = runningDesktopApp()) {
        m_desktop.activateApplication(*application);
        return;
    }
    if (const auto path = desktopAppURL()) {
        m_desktop.openApplication(*path);
        return;
    }
    openWebPage(webHost(), QString());
}

void DesktopActionRunner::openCodeInChosenFolder()
{
    const FileChooser::Request request{.kind = FileChooser::Kind::Folder,
                                       .message = QString::fromUtf8(kFolderMessage),
                                       .acceptLabel = QString::fromUtf8(kFolderAccept),
                                       .startFolder = {}};
    startBackground();
    const bool opened = m_chooser.choose(request, this, [this](const QString& folder) {
        if (!folder.isEmpty()) {
            // Every "/" is encoded too, so the path is one query value. A path without a UTF-8 form is not
            // sent unencoded: its "&" or "#" would change the link; nothing opens instead.
            if (const auto encoded = TextUtils::strictPercentEncoded(folder))
                openCodeSession(QStringLiteral("new"), QStringLiteral("folder=") + *encoded + QLatin1Char('&'));
        }
        finishBackground();
    });
    // A chooser that is already open came forward instead; its own answer finishes the work.
    if (!opened)
        finishBackground();
}

void DesktopActionRunner::askWithClipboard(const std::optional<QString>& prompt)
{
    // The clipboard's owner hands the text over later (or never): the runner stays busy until the read ends.
    startBackground();
    m_clipboard.readText(this, [this, prompt](const ClipboardText& read) {
        sendClipboard(prompt, read);
        finishBackground();
    });
}

void DesktopActionRunner::sendClipboard(const std::optional<QString>& prompt, const ClipboardText& read)
{
    // Nothing rather than stale or partial text: an owner that did not answer, or a session that lets us read
    // no clipboard now, beeps like an empty one (the clipboard says why in the log).
    QString text = read.status == ClipboardText::Status::Text ? read.text : QString();
    if (text.trimmed().isEmpty()) {
        beep();
        return;
    }
    // The untrimmed text is sent: leading indentation matters in code.
    text = TextUtils::truncated(text, clipboardLimit, clipboardCutSuffix);
    const QString message = prompt ? *prompt + QStringLiteral("\n\n") + text : text;
    const auto encoded = TextUtils::strictPercentEncoded(message);
    if (!encoded) {
        beep();
        return;
    }
    if (!preferWebChat() && desktopAppURL() && TextUtils::graphemeCount(message) <= deepLinkMessageLimit &&
        openDeepLink(chatDeepLink(QStringLiteral("new?q=") + *encoded)))
        return;
    openWebPage(webHost(), QStringLiteral("/new?q=") + *encoded);
}

QString DesktopActionRunner::claudeConfigFolder(const QProcessEnvironment& environment, const QString& home)
{
    const QString configured = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (!configured.isEmpty())
        return configured;
    return QDir(home).filePath(QStringLiteral(".claude"));
}

QString DesktopActionRunner::userHomeFolder()
{
    // The user database, not $HOME: the folder belongs to the user whatever the environment says.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QFile::decodeName(entry->pw_dir);
    return QDir::homePath();
}

void DesktopActionRunner::openConfigFolder()
{
    const QString folder = claudeConfigFolder(QProcessEnvironment::systemEnvironment(), userHomeFolder());
    if (!QFileInfo(folder).isDir())
        return;
    m_desktop.openFile(folder);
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

bool DesktopActionRunner::supportsSystemAction(SystemAction action) const
{
    switch (action.value()) {
    case SystemAction::mirroringToggle:
        return m_displays.canMirror();
    case SystemAction::sleepDisplay:
        return m_system.offers(SystemFeature::DisplayOff);
    case SystemAction::screenSaver:
        return m_system.offers(SystemFeature::ScreenSaver);
    default:
        return true;
    }
}

void DesktopActionRunner::refuseUnsupported(SystemAction action)
{
    qCInfo(lcBindings, "%s: this desktop offers no way to do it", qPrintable(action.rawValue()));
    beep();
}

void DesktopActionRunner::runSystem(SystemAction action)
{
    if (!supportsSystemAction(action)) {
        refuseUnsupported(action);
        return;
    }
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
