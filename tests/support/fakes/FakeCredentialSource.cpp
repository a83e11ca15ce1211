/*
 * Every member takes the one mutex, because the credential store reads from a worker thread while
 * the test thread sets answers. Reads can be held at a gate. waitForHeldReads lets the test thread
 * block until a given number of reads are waiting, and releaseReads opens the gate for all of
 * them. Each finished read is recorded with its method, service, account and interaction flag.
 */
#include "FakeCredentialSource.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

void FakeCredentialSource::setItems(std::optional<QList<CredentialItemAttributes>> items)
{
    QMutexLocker locker(&m_mutex);
    m_items = std::move(items);
}

void FakeCredentialSource::setReadMethods(QList<ReadMethod> methods)
{
    QMutexLocker locker(&m_mutex);
    m_methods = std::move(methods);
}

void FakeCredentialSource::setAnswer(ReadMethod method, const QString& service, CredentialRead answer)
{
    QMutexLocker locker(&m_mutex);
    // The answer is keyed by method and service only, so the account never picks an answer.
    // Setting the same pair again replaces it.
    m_answers.insert({int(method), service}, std::move(answer));
}

void FakeCredentialSource::setSecret(const QString& service, const QByteArray& secret)
{
    // Only the direct method is set; a helper-tool read of the same service still finds nothing.
    setAnswer(ReadMethod::direct, service, CredentialRead::found(secret));
}

void FakeCredentialSource::setPromptSuppression(PromptSuppression value)
{
    QMutexLocker locker(&m_mutex);
    m_promptSuppression = value;
}

void FakeCredentialSource::holdReads()
{
    QMutexLocker locker(&m_mutex);
    m_holding = true;
}

void FakeCredentialSource::releaseReads()
{
    QMutexLocker locker(&m_mutex);
    m_holding = false;
    // One condition serves both sides: it wakes reads parked at the gate and any waitForHeldReads.
    m_gateChanged.wakeAll();
}

bool FakeCredentialSource::waitForHeldReads(int count, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    // The deadline is fixed once, so wake-ups that leave the count short do not extend the wait.
    const QDeadlineTimer deadline(timeoutMs);
    while (m_heldReads < count) {
        // On timeout the count is checked once more, because a read may have arrived just as time
        // ran out.
        if (!m_gateChanged.wait(&m_mutex, deadline))
            return m_heldReads >= count;
    }
    return true;
}

QList<FakeCredentialSource::Read> FakeCredentialSource::reads() const
{
    QMutexLocker locker(&m_mutex);
    return m_reads;
}

int FakeCredentialSource::readCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_reads.size());
}

int FakeCredentialSource::listCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_listCount;
}

int FakeCredentialSource::promptSuppressionQueries() const
{
    QMutexLocker locker(&m_mutex);
    return m_promptQueries;
}

void FakeCredentialSource::clearRecords()
{
    QMutexLocker locker(&m_mutex);
    m_reads.clear();
    m_listCount = 0;
    m_promptQueries = 0;
}

std::optional<QList<CredentialItemAttributes>> FakeCredentialSource::listItems()
{
    QMutexLocker locker(&m_mutex);
    ++m_listCount;
    return m_items;
}

QList<CredentialSource::ReadMethod> FakeCredentialSource::readMethods() const
{
    QMutexLocker locker(&m_mutex);
    return m_methods;
}

CredentialRead FakeCredentialSource::readSecret(const QString& service, const std::optional<QString>& account,
                                                ReadMethod method, bool allowInteraction)
{
    QMutexLocker locker(&m_mutex);
    // The gate is checked only on entry, so a read already past it is not stopped by a later
    // holdReads.
    if (m_holding) {
        ++m_heldReads;
        // This wakes waitForHeldReads so it can recount. Waiting releases the mutex, which lets
        // the test thread call releaseReads.
        m_gateChanged.wakeAll();
        while (m_holding)
            m_gateChanged.wait(&m_mutex);
        --m_heldReads;
    }
    // A read is recorded only after the gate, so held reads do not appear in reads() until
    // released.
    m_reads.append({method, service, account, allowInteraction});
    return m_answers.value({int(method), service}, CredentialRead::unavailable(CredentialReadError::notFound));
}

CredentialSource::PromptSuppression FakeCredentialSource::promptSuppression()
{
    QMutexLocker locker(&m_mutex);
    ++m_promptQueries;
    return m_promptSuppression;
}

QByteArray credentialSecret(const QString& token, std::optional<double> expiresAtMs)
{
    QJsonObject oauth{{QStringLiteral("accessToken"), token}};
    if (expiresAtMs)
        oauth.insert(QStringLiteral("expiresAt"), *expiresAtMs);
    // E.g. token "abc" with 1000 gives {"claudeAiOauth":{"accessToken":"abc","expiresAt":1000}} as
    // compact JSON.
    return QJsonDocument(QJsonObject{{QStringLiteral("claudeAiOauth"), oauth}}).toJson(QJsonDocument::Compact);
}
