/*
 * Presents the same Claude Code credentials file as a Keychain store with one item.
 * listItemAttributes checks the file and describes it. readWithApi returns its bytes. readWithTool
 * never yields data, because there is no tool to run. Failures are reported as keychain status
 * numbers: the two constants below, or 0 for an empty file. Path and user name are fixed at
 * construction.
 */
#include "platform/linux/ClaudeCredentialsFileKeychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Status values of the keychain API, kept so the store's diagnostics read the same on every system.
constexpr qint32 itemNotFoundStatus = -25300;
// Besides these two constants, readWithApi reports only 0, which it uses for an empty file.
constexpr qint32 readFailedStatus = -25291;

} // namespace

ClaudeCredentialsFileKeychain::ClaudeCredentialsFileKeychain(QString credentialsPath, QString userName)
    : m_path(std::move(credentialsPath)), m_userName(std::move(userName))
{
}

QString ClaudeCredentialsFileKeychain::credentialsPath(const QProcessEnvironment& environment)
{
    // The config directory comes from CLAUDE_CONFIG_DIR when it is set and non-empty, else from
    // ~/.claude, so /tmp/c gives /tmp/c/.credentials.json.
    QString dir = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.claude");
    return QDir(dir).filePath(QStringLiteral(".credentials.json"));
}

QString ClaudeCredentialsFileKeychain::currentUserName()
{
    // The passwd entry of the real user id is preferred; without one, or without a name, $USER is
    // used, which may be empty.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

std::optional<QList<KeychainItemAttributes>> ClaudeCredentialsFileKeychain::listItemAttributes()
{
    const QFileInfo info(m_path);
    // A missing file or a directory gives an empty list, not nullopt, so listing reads as
    // successful but without items.
    if (!info.isFile())
        return QList<KeychainItemAttributes>{};
    KeychainItemAttributes item;
    item.service = QString::fromLatin1(serviceName);
    // With no known user name the account stays unset instead of being an empty string.
    if (!m_userName.isEmpty())
        item.account = m_userName;
    item.modifiedAt = info.lastModified().toUTC();
    return QList<KeychainItemAttributes>{item};
}

// Always nothing, so this store's data is reachable only through readWithApi.
std::optional<QByteArray> ClaudeCredentialsFileKeychain::readWithTool(const QString&, const std::optional<QString>&)
{
    return std::nullopt;
}

// allowInteraction is ignored, since reading the file needs no prompt. A nullopt account matches;
// a given account must equal m_userName exactly, otherwise the item-not-found status is returned.
KeychainReadResult ClaudeCredentialsFileKeychain::readWithApi(const QString& service,
                                                              const std::optional<QString>& account, bool)
{
    // The file is the one item this store holds; any other service or account names nothing.
    if (service != QLatin1String(serviceName) || (account && *account != m_userName))
        return KeychainReadResult::unavailable(itemNotFoundStatus);
    QFile file(m_path);
    if (!file.exists())
        return KeychainReadResult::unavailable(itemNotFoundStatus);
    // An existing file that cannot be opened, for example for lack of permission, reports
    // readFailedStatus rather than item-not-found.
    if (!file.open(QIODevice::ReadOnly))
        return KeychainReadResult::unavailable(readFailedStatus);
    const QByteArray data = file.readAll();
    // A zero-byte file is unavailable with status 0, which keeps it apart from both the missing
    // and the unreadable cases.
    if (data.isEmpty())
        return KeychainReadResult::unavailable(0);
    return KeychainReadResult::found(data);
}
