#pragma once

#include "platform/Desktop.h"

#include <QStringList>

/// The freedesktop desktop: URLs and files open with xdg-open; a URL of a scheme other than http, https and
/// file counts as not opened when xdg-mime knows no handler for it; applications are desktop entries (id =
/// desktop-file id) launched from their Exec line without a shell; running applications are found through
/// /proc; activation is the EWMH _NET_ACTIVE_WINDOW request.
class XdgDesktop final : public Desktop
{
public:
    /// `searchPath` replaces $PATH for finding xdg-open and xdg-mime (tests); empty means $PATH.
    explicit XdgDesktop(QStringList searchPath = {});

    bool openUrl(const QUrl& url) override;
    bool openApplication(const QString& path) override;
    bool openFile(const QString& path) override;
    std::optional<QString> applicationPath(const QString& appId) const override;
    std::optional<RunningApplication> runningApplication(const QString& appId) const override;
    bool terminateApplication(const RunningApplication& application) override;
    bool activateApplication(const RunningApplication& application) override;
    QIcon iconForFile(const QString& path) const override;
    void beep() override;

    /// True when the desktop has a handler for URLs of `scheme`.
    bool hasSchemeHandler(const QString& scheme) const;

private:
    QString tool(const QString& name) const;

    QStringList m_searchPath;
};
