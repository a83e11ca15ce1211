#pragma once

#include "platform/Desktop.h"

#include <QHash>
#include <QSet>
#include <QStringList>

/// Records what it was asked, one line each in `calls()`: "openUrl https://…", "openApplication /path",
/// "openFile /path", "terminate 42", "activate 42", "beep". Every URL opens except those whose scheme is in
/// `unhandledSchemes`; applications are installed and running only when a test says so.
class FakeDesktop : public Desktop
{
public:
    bool openUrl(const QUrl& url) override;
    bool openApplication(const QString& path) override;
    bool openFile(const QString& path) override;
    std::optional<QString> applicationPath(const QString& appId) const override;
    std::optional<RunningApplication> runningApplication(const QString& appId) const override;
    bool terminateApplication(const RunningApplication& application) override;
    bool activateApplication(const RunningApplication& application) override;
    QIcon iconForFile(const QString&) const override { return {}; }
    std::optional<QString> applicationName(const QString& path) const override
    {
        const auto name = applicationNames.constFind(path);
        return name == applicationNames.cend() ? std::nullopt : std::optional<QString>(*name);
    }
    void beep() override { m_calls << QStringLiteral("beep"); }

    const QStringList& calls() const { return m_calls; }
    /// The URLs opened (or tried), in order.
    QStringList openedUrls() const;
    int beeps() const { return int(m_calls.count(QStringLiteral("beep"))); }
    void clearCalls() { m_calls.clear(); }

    QSet<QString> unhandledSchemes;
    /// Whether opening applications and files succeeds.
    bool opensFiles = true;
    QHash<QString, QString> installed;          // app id → path
    QHash<QString, RunningApplication> running; // app id → process
    QHash<QString, QString> applicationNames;   // installed path → the name the desktop shows

private:
    QStringList m_calls;
};
