/*
 * Carries out the deck's assistant actions. `run` maps each action to one routing helper. Chat,
 * code and recents-style actions try the desktop app's deep link only when the web is not
 * preferred, the app is installed and the desktop accepts the link; otherwise they open an https
 * page on a configured host. Work that ends later (a delayed relaunch, a folder chooser answer, a
 * clipboard read) raises `m_background` before it starts and calls `finishBackground` when it
 * ends, which emits `workFinished` so an owner can recheck `isBusy()`.
 */
#include "bindings/DeckActionRunner.h"

#include "bindings/UrlText.h"
#include "bindings/UsagePanelToggle.h"
#include "core/BuildConfig.h"
#include "core/LogCategories.h"
#include "core/TextUtils.h"
#include "core/UserDefaults.h"
#include "platform/Clipboard.h"
#include "platform/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

namespace {

// The clipboard prompts go, through `clipboardPrompt`, in front of the clipboard text with a blank
// line between them; they are decoded as UTF-8.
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

// Appended after clipboard text cut at `clipboardLimit` characters.
const QString DeckActionRunner::clipboardCutSuffix = QStringLiteral("\n…(이하 생략)");

DeckActionRunner::DeckActionRunner(Desktop& desktop, Clipboard& clipboard, FileChooser& chooser, UserDefaults& defaults,
                                   QObject* parent)
    : QObject(parent), m_desktop(desktop), m_clipboard(clipboard), m_chooser(chooser), m_defaults(defaults)
{
    // An empty function installs the default timer-based scheduler.
    setScheduler({});
}

void DeckActionRunner::setScheduler(Scheduler scheduler)
{
    // A non-empty scheduler replaces the current one; passing an empty one restores the default.
    if (scheduler) {
        m_scheduler = std::move(scheduler);
        return;
    }
    // The runner is the timer's context: a relaunch still pending when the runner goes never runs.
    m_scheduler = [this](int delayMs, std::function<void()> task) { QTimer::singleShot(delayMs, this, task); };
}

void DeckActionRunner::run(RuraAction action)
{
    switch (action.value()) {
    // Without a connected panel this action only logs.
    case RuraAction::usagePanel:
        if (m_usagePanel)
            m_usagePanel->toggleUsagePanel();
        else
            qCInfo(lcBindings, "No usage panel is connected; %s did nothing", qPrintable(action.rawValue()));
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
        // `askClipboard` gets no prompt, so the clipboard text is sent alone.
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

std::optional<QString> DeckActionRunner::clipboardPrompt(RuraAction action)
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
        // This branch covers `askClipboard` and every non-clipboard action.
        return std::nullopt;
    }
}

// MARK: deck operations

void DeckActionRunner::startNewChat()
{
    // Fallback order: web page, deep link, bring the running app forward, launch it, web host.
    // Each step runs only when the one before failed or did not apply.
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

void DeckActionRunner::restartDesktopApp()
{
    const auto application = runningDesktopApp();
    if (!application) {
        relaunchDesktopApp();
        return;
    }
    // The app is only asked to quit; whether it did is checked again when the delayed relaunch
    // runs.
    m_desktop.terminateApplication(*application);
    // The relaunch runs even when the app has not quit yet; then it only brings the app forward.
    ++m_background;
    m_scheduler(relaunchDelayMs, [this] {
        relaunchDesktopApp();
        finishBackground();
    });
}

void DeckActionRunner::relaunchDesktopApp()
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

void DeckActionRunner::openCodeInChosenFolder()
{
    const FileChooser::Request request{.kind = FileChooser::Kind::Folder,
                                       .message = QString::fromUtf8(kFolderMessage),
                                       .acceptLabel = QString::fromUtf8(kFolderAccept),
                                       .startFolder = {}};
    // The count rises before `choose`, so it stays balanced even if the callback runs before
    // `choose` returns.
    ++m_background;
    const bool opened = m_chooser.choose(request, this, [this](const QString& folder) {
        // An empty answer opens nothing but still ends the work.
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

void DeckActionRunner::askWithClipboard(const std::optional<QString>& prompt)
{
    // The clipboard's owner hands the text over later (or never): the runner stays busy until the read ends.
    ++m_background;
    // `prompt` is captured by value because the read ends after this call has returned.
    m_clipboard.readText(this, [this, prompt](const ClipboardText& read) {
        sendClipboard(prompt, read);
        finishBackground();
    });
}

void DeckActionRunner::sendClipboard(const std::optional<QString>& prompt, const ClipboardText& read)
{
    // Nothing rather than stale or partial text: an owner that did not answer, or a session that lets us read
    // no clipboard now, beeps like an empty one (the clipboard says why in the log).
    QString text = read.status == ClipboardText::Status::Text ? read.text : QString();
    if (text.trimmed().isEmpty()) {
        m_desktop.beep();
        return;
    }
    // The untrimmed text is sent: leading indentation matters in code.
    text = TextUtils::truncated(text, clipboardLimit, clipboardCutSuffix);
    const QString message = prompt ? *prompt + QStringLiteral("\n\n") + text : text;
    const auto encoded = TextUtils::strictPercentEncoded(message);
    // Text that cannot be strictly percent-encoded is not sent; a beep takes its place.
    if (!encoded) {
        m_desktop.beep();
        return;
    }
    // The deep-link limit counts graphemes of the whole message, prompt included, before encoding.
    // A 2000-character clipboard text always goes to the web page "/new?q=…".
    if (!preferWebChat() && desktopAppURL() && TextUtils::graphemeCount(message) <= deepLinkMessageLimit &&
        openDeepLink(chatDeepLink(QStringLiteral("new?q=") + *encoded)))
        return;
    openWebPage(webHost(), QStringLiteral("/new?q=") + *encoded);
}

QString DeckActionRunner::claudeConfigFolder(const QProcessEnvironment& environment, const QString& home)
{
    const QString configured = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    // An empty variable counts as unset.
    if (!configured.isEmpty())
        return configured;
    return QDir(home).filePath(QStringLiteral(".claude"));
}

QString DeckActionRunner::userHomeFolder()
{
    // The user database, not $HOME: the folder belongs to the user whatever the environment says.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QFile::decodeName(entry->pw_dir);
    return QDir::homePath();
}

void DeckActionRunner::openConfigFolder()
{
    const QString folder = claudeConfigFolder(QProcessEnvironment::systemEnvironment(), userHomeFolder());
    // A missing path or a plain file opens nothing, silently.
    if (!QFileInfo(folder).isDir())
        return;
    m_desktop.openFile(folder);
}

// MARK: desktop app and web routing

std::optional<QString> DeckActionRunner::desktopAppURL() const
{
    // The ids are tried in order, and the first one installed wins.
    for (const char* id : BuildConfig::desktopAppIds) {
        if (auto path = m_desktop.applicationPath(QString::fromLatin1(id)))
            return path;
    }
    return std::nullopt;
}

std::optional<RunningApplication> DeckActionRunner::runningDesktopApp() const
{
    for (const char* id : BuildConfig::desktopAppIds) {
        if (auto application = m_desktop.runningApplication(QString::fromLatin1(id)))
            return application;
    }
    return std::nullopt;
}

bool DeckActionRunner::preferWebChat() const
{
    // Read again on every call, so a changed setting takes effect on the next action.
    return m_defaults.boolValue(QLatin1String(preferWebChatKey), false);
}

QString DeckActionRunner::chatDeepLink(const QString& path)
{
    return QStringLiteral("claude://") + QLatin1String(BuildConfig::assistantWebHost) + QLatin1Char('/') + path;
}

QString DeckActionRunner::codeDeepLink(const QString& path, const QString& query)
{
    return QStringLiteral("claude://code/") + path + QLatin1Char('?') + query + QStringLiteral("source=desktop_action");
}

bool DeckActionRunner::openDeepLink(const QString& text)
{
    return UrlText::openUrlText(m_desktop, text);
}

void DeckActionRunner::openWebPage(const QString& host, const QString& path)
{
    // The open result is ignored; a web page has no further fallback.
    UrlText::openUrlText(m_desktop, QStringLiteral("https://") + host + path);
}

void DeckActionRunner::openDesktopOrWeb(const QString& desktopPath, const QString& webPath)
{
    if (!preferWebChat() && desktopAppURL() && openDeepLink(chatDeepLink(desktopPath)))
        return;
    // A leading "/" is added here, so "projects" opens "/projects".
    openWebPage(webHost(), QLatin1Char('/') + webPath);
}

void DeckActionRunner::openCodeSession(const QString& path, const QString& query)
{
    if (!preferWebChat() && desktopAppURL() && openDeepLink(codeDeepLink(path, query)))
        return;
    // The web fallback is always "/code", whatever the path or query; a chosen folder or
    // "continue" does not carry over.
    openWebPage(webHost(), QStringLiteral("/code"));
}

void DeckActionRunner::finishBackground()
{
    // The guard keeps the count from going below zero, yet the signal is emitted on every call.
    if (m_background > 0)
        --m_background;
    Q_EMIT workFinished();
}
