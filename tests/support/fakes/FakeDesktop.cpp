/*
 * Records each desktop request as a text line and answers from the public fields a test fills.
 * openedUrls is worked out again from the call lines each time it is asked, so clearCalls empties
 * it too.
 */
#include "FakeDesktop.h"

bool FakeDesktop::openUrl(const QUrl& url)
{
    // The URL is stored fully encoded, so tests must compare against the encoded form.
    m_calls << QStringLiteral("openUrl ") + url.toString(QUrl::FullyEncoded);
    return !unhandledSchemes.contains(url.scheme());
}

bool FakeDesktop::openApplication(const QString& path)
{
    m_calls << QStringLiteral("openApplication ") + path;
    // Opening applications and opening files both answer with the one opensFiles flag.
    return opensFiles;
}

bool FakeDesktop::openFile(const QString& path)
{
    m_calls << QStringLiteral("openFile ") + path;
    return opensFiles;
}

std::optional<QString> FakeDesktop::applicationPath(const QString& appId) const
{
    const auto it = installed.constFind(appId);
    // An app id missing from installed gives nullopt.
    return it == installed.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<RunningApplication> FakeDesktop::runningApplication(const QString& appId) const
{
    const auto it = running.constFind(appId);
    return it == running.cend() ? std::nullopt : std::optional<RunningApplication>(*it);
}

bool FakeDesktop::terminateApplication(const RunningApplication& application)
{
    m_calls << QStringLiteral("terminate %1").arg(application.pid);
    // This always succeeds and leaves the process in running, so later lookups still find it.
    return true;
}

bool FakeDesktop::activateApplication(const RunningApplication& application)
{
    m_calls << QStringLiteral("activate %1").arg(application.pid);
    return true;
}

QStringList FakeDesktop::openedUrls() const
{
    QStringList urls;
    for (const QString& call : m_calls) {
        if (call.startsWith(QStringLiteral("openUrl ")))
            urls << call.mid(8);
    }
    return urls;
}
