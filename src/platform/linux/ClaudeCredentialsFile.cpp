/*
 * Presents Claude Code's credentials file as a credential source that holds at most one item.
 * Listing checks that the path is a regular file and reports it under the fixed service name, with
 * the user name as account and the file's modification time in UTC. Reading returns the file's
 * whole contents. The path and user name are fixed at construction, typically from credentialsPath
 * and currentUserName.
 */
#include "platform/linux/ClaudeCredentialsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

ClaudeCredentialsFile::ClaudeCredentialsFile(QString credentialsPath, QString userName)
    : m_path(std::move(credentialsPath)), m_userName(std::move(userName))
{
}

QString ClaudeCredentialsFile::credentialsPath(const QProcessEnvironment& environment)
{
    // A set, non-empty CLAUDE_CONFIG_DIR wins; an unset or empty one falls back to ~/.claude. For
    // example, CLAUDE_CONFIG_DIR=/tmp/c gives /tmp/c/.credentials.json.
    QString dir = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.claude");
    return QDir(dir).filePath(QStringLiteral(".credentials.json"));
}

QString ClaudeCredentialsFile::currentUserName()
{
    // Uses the password database entry of the real user id; when there is no entry or no name,
    // $USER is used, which may itself be empty.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

std::optional<QList<CredentialItemAttributes>> ClaudeCredentialsFile::listItems()
{
    const QFileInfo info(m_path);
    // A missing path, or one that names a directory, yields an empty list rather than nullopt, so
    // callers see no items instead of a failed listing.
    if (!info.isFile())
        return QList<CredentialItemAttributes>{};
    CredentialItemAttributes item;
    item.service = QString::fromLatin1(serviceName);
    // An empty user name leaves the account unset rather than setting it to an empty string.
    if (!m_userName.isEmpty())
        item.account = m_userName;
    item.modifiedAt = info.lastModified().toUTC();
    return QList<CredentialItemAttributes>{item};
}

// The trailing bool is ignored because reading a file never asks the user. A nullopt account
// matches any account; a given account must equal m_userName exactly.
CredentialRead ClaudeCredentialsFile::readSecret(const QString& service, const std::optional<QString>& account,
                                                 ReadMethod method, bool)
{
    // The file is the one item this source holds, read directly; any other service or account names nothing.
    if (method != ReadMethod::direct || service != QLatin1String(serviceName) || (account && *account != m_userName))
        return CredentialRead::unavailable(CredentialReadError::notFound);
    QFile file(m_path);
    // A file removed since listing reads as notFound, one that exists but cannot be opened as
    // readFailed, and a zero-byte file as empty.
    if (!file.exists())
        return CredentialRead::unavailable(CredentialReadError::notFound);
    if (!file.open(QIODevice::ReadOnly))
        return CredentialRead::unavailable(CredentialReadError::readFailed);
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return CredentialRead::unavailable(CredentialReadError::empty);
    return CredentialRead::found(data);
}
