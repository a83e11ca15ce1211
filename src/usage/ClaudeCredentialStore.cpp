#include "usage/ClaudeCredentialStore.h"

#include "core/Clock.h"
#include "platform/Keychain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUsage, "rura.Rizovo.usage", QtInfoMsg)

namespace {

constexpr char servicePrefix[] = "Claude Code-credentials";

} // namespace

QDateTime CredentialItem::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

double secondsSinceEpoch(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<ParsedCredentials> parseCredentialJson(const QByteArray& secret)
{
    const QJsonDocument document = QJsonDocument::fromJson(secret);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue oauth = document.object().value(QLatin1String("claudeAiOauth"));
    if (!oauth.isObject())
        return std::nullopt;
    const QJsonValue token = oauth.toObject().value(QLatin1String("accessToken"));
    // An empty token counts as none: sent as an empty bearer it earns a rate-limit answer, hiding the
    // missing login.
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    ParsedCredentials result;
    result.token = token.toString();
    const QJsonValue expiresAt = oauth.toObject().value(QLatin1String("expiresAt"));
    if (expiresAt.isDouble())
        result.expiresAt = expiresAt.toDouble() / 1000.0;
    return result;
}

std::optional<CredentialItem> makeCandidateItem(const KeychainItemAttributes& attributes)
{
    if (attributes.service.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString service = attributes.service.toString();
    if (!service.startsWith(QLatin1String(servicePrefix)))
        return std::nullopt;
    CredentialItem item;
    item.service = service;
    if (attributes.account.typeId() == QMetaType::QString)
        item.account = attributes.account.toString();
    if (attributes.modifiedAt.typeId() == QMetaType::QDateTime && attributes.modifiedAt.toDateTime().isValid())
        item.modifiedAt = attributes.modifiedAt.toDateTime();
    else
        item.modifiedAt = CredentialItem::distantPast();
    return item;
}

QList<CredentialItem> candidateItems(const std::optional<QList<KeychainItemAttributes>>& listed)
{
    QList<CredentialItem> items;
    if (listed) {
        for (const KeychainItemAttributes& attributes : *listed) {
            if (auto item = makeCandidateItem(attributes))
                items.append(*item);
        }
    }
    if (items.isEmpty())
        return {CredentialItem{QString::fromLatin1(servicePrefix), std::nullopt, CredentialItem::distantPast()}};
    std::stable_sort(items.begin(), items.end(),
                     [](const CredentialItem& a, const CredentialItem& b) { return a.modifiedAt > b.modifiedAt; });
    return items;
}

ClaudeCredentialStore::ClaudeCredentialStore(Keychain& keychain, const Clock& clock)
    : m_keychain(keychain), m_clock(clock)
{
}

bool ClaudeCredentialStore::cacheValid(double now) const
{
    if (m_cachedExpiresAt)
        return *m_cachedExpiresAt - now > expiryMargin;
    return m_cachedReadAt && now - *m_cachedReadAt < maxAgeWithoutExpiry;
}

UsageResult<Credentials> ClaudeCredentialStore::loadCredentials(bool allowInteraction)
{
    // Held from the cache check to the end of the read: a second caller waits and then finds the first
    // caller's token in the cache.
    std::lock_guard guard(m_lock);
    if (m_cachedToken && cacheValid(secondsSinceEpoch(m_clock.now())))
        return Credentials{*m_cachedToken, m_cachedExpiresAt, true};

    const UsageResult<ParsedCredentials> read = readFromKeychain(allowInteraction);
    if (!read.ok())
        return read.failure();
    m_cachedToken = read.value().token;
    m_cachedExpiresAt = read.value().expiresAt;
    m_cachedReadAt = secondsSinceEpoch(m_clock.now());
    return Credentials{read.value().token, read.value().expiresAt, false};
}

void ClaudeCredentialStore::invalidate()
{
    std::lock_guard guard(m_lock);
    m_cachedToken.reset();
    m_cachedExpiresAt.reset();
    m_cachedReadAt.reset();
}

UsageResult<ParsedCredentials> ClaudeCredentialStore::readFromKeychain(bool allowInteraction)
{
    const QList<CredentialItem> items = candidateItems(m_keychain.listItemAttributes());
    bool approvalNeeded = false;
    for (const CredentialItem& item : items) {
        if (const auto secret = m_keychain.readWithTool(item.service, item.account)) {
            if (auto parsed = parseCredentialJson(*secret)) {
                qCInfo(lcUsage, "키체인 읽기 성공(security): %s", qUtf8Printable(item.service));
                return *parsed;
            }
        }
        if (!allowInteraction && !m_switchChecked) {
            m_switchChecked = true;
            if (m_keychain.interactionSwitch() == Keychain::InteractionSwitch::notFound)
                qCInfo(lcUsage, "키체인 허용 창 억제를 쓸 수 없음 (심벌 없음)");
        }
        const KeychainReadResult result = m_keychain.readWithApi(item.service, item.account, allowInteraction);
        switch (result.kind) {
        case KeychainReadResult::Kind::found:
            if (auto parsed = parseCredentialJson(result.data)) {
                qCInfo(lcUsage, "키체인 읽기 성공: %s", qUtf8Printable(item.service));
                return *parsed;
            }
            break;
        case KeychainReadResult::Kind::needsApproval:
            qCInfo(lcUsage, "키체인 허용 필요: %s 상태=%d 허용창=%s", qUtf8Printable(item.service), int(result.status),
                   allowInteraction ? "true" : "false");
            approvalNeeded = true;
            break;
        case KeychainReadResult::Kind::unavailable:
            break;
        }
    }
    if (approvalNeeded)
        return UsageError::keychainApprovalNeeded();
    return RuraError::credentialsNotFound();
}
