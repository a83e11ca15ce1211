/*
 * Guards every setter, record reader and keychain override with the one mutex. Each read appends a
 * Read whose path tells tool from API. Listing and switch queries only bump counters. clearRecords
 * empties those records but keeps the configured items, answers, switch and delay.
 */
#include "FakeKeychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

void FakeKeychain::setItems(std::optional<QList<KeychainItemAttributes>> items)
{
    QMutexLocker locker(&m_mutex);
    m_items = std::move(items);
}

void FakeKeychain::setToolAnswer(const QString& service, std::optional<QByteArray> answer)
{
    QMutexLocker locker(&m_mutex);
    // A second call for the same service replaces the first answer.
    m_toolAnswers.insert(service, std::move(answer));
}

void FakeKeychain::setApiAnswer(const QString& service, KeychainReadResult answer)
{
    QMutexLocker locker(&m_mutex);
    m_apiAnswers.insert(service, std::move(answer));
}

void FakeKeychain::setInteractionSwitch(InteractionSwitch value)
{
    QMutexLocker locker(&m_mutex);
    m_switch = value;
}

void FakeKeychain::setApiDelay(int milliseconds)
{
    QMutexLocker locker(&m_mutex);
    m_apiDelay = milliseconds;
}

QList<FakeKeychain::Read> FakeKeychain::reads() const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy taken under the lock, so the caller can look at it while the worker thread
    // keeps appending.
    return m_reads;
}

int FakeKeychain::readCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_reads.size());
}

int FakeKeychain::listCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_listCount;
}

int FakeKeychain::switchQueries() const
{
    QMutexLocker locker(&m_mutex);
    return m_switchQueries;
}

void FakeKeychain::clearRecords()
{
    QMutexLocker locker(&m_mutex);
    m_reads.clear();
    m_listCount = 0;
    m_switchQueries = 0;
}

std::optional<QList<KeychainItemAttributes>> FakeKeychain::listItemAttributes()
{
    QMutexLocker locker(&m_mutex);
    ++m_listCount;
    // Hands back whatever setItems stored, an empty list until a test sets one.
    return m_items;
}

std::optional<QByteArray> FakeKeychain::readWithTool(const QString& service, const std::optional<QString>& account)
{
    QMutexLocker locker(&m_mutex);
    // Tool reads are recorded with allowInteraction false, since that path takes no such flag.
    m_reads.append({QStringLiteral("tool"), service, account, false});
    // A service with no answer set gives an empty optional, the same as an answer of nothing.
    return m_toolAnswers.value(service);
}

KeychainReadResult FakeKeychain::readWithApi(const QString& service, const std::optional<QString>& account,
                                             bool allowInteraction)
{
    QMutexLocker locker(&m_mutex);
    // The delay is copied and the lock released while sleeping, so the test thread can still set
    // answers or read records. The read is recorded only after the delay, so reads() shows it once
    // it has finished.
    if (m_apiDelay > 0) {
        const int delay = m_apiDelay;
        locker.unlock();
        QThread::msleep(delay);
        locker.relock();
    }
    m_reads.append({QStringLiteral("api"), service, account, allowInteraction});
    return m_apiAnswers.value(service, KeychainReadResult::unavailable(-25300));
}

Keychain::InteractionSwitch FakeKeychain::interactionSwitch()
{
    QMutexLocker locker(&m_mutex);
    ++m_switchQueries;
    return m_switch;
}

// Builds compact JSON with accessToken under claudeAiOauth and adds expiresAt only when given. For
// example, token "t" without expiry gives {"claudeAiOauth":{"accessToken":"t"}}.
QByteArray credentialSecret(const QString& token, std::optional<double> expiresAtMs)
{
    QJsonObject oauth{{QStringLiteral("accessToken"), token}};
    if (expiresAtMs)
        oauth.insert(QStringLiteral("expiresAt"), *expiresAtMs);
    return QJsonDocument(QJsonObject{{QStringLiteral("claudeAiOauth"), oauth}}).toJson(QJsonDocument::Compact);
}
