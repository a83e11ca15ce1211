#include "usage/ClaudeCredentialStore.h"

#include "core/Clock.h"
#include "platform/CredentialSource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUsage, "rura.Rizovo.usage", QtInfoMsg)

namespace {

constexpr char servicePrefix[] = "Claude Code-credentials";

// The reason of a read, as the diagnostics name it.
const char* errorName(CredentialReadError error)
{
    switch (error) {
    case CredentialReadError::none:
        return "none";
    case CredentialReadError::notFound:
        return "notFound";
    case CredentialReadError::empty:
        return "empty";
    case CredentialReadError::readFailed:
        return "readFailed";
    case CredentialReadError::promptsOff:
        return "promptsOff";
    case CredentialReadError::denied:
        return "denied";
    case CredentialReadError::cancelled:
        return "cancelled";
    }
    return "?";
}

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

std::optional<CredentialItem> makeCandidateItem(const CredentialItemAttributes& attributes)
{
    if (!attributes.service.startsWith(QLatin1String(servicePrefix)))
        return std::nullopt;
    return CredentialItem{attributes.service, attributes.account,
                          attributes.modifiedAt.isValid() ? attributes.modifiedAt : CredentialItem::distantPast()};
}

QList<CredentialItem> candidateItems(const std::optional<QList<CredentialItemAttributes>>& listed)
{
    QList<CredentialItem> items;
    if (listed) {
        for (const CredentialItemAttributes& attributes : *listed) {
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

ClaudeCredentialStore::ClaudeCredentialStore(CredentialSource& source, const Clock& clock)
    : m_source(source), m_clock(clock)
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

    const UsageResult<ParsedCredentials> read = readFromSource(allowInteraction);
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

UsageResult<ParsedCredentials> ClaudeCredentialStore::readFromSource(bool allowInteraction)
{
    using Method = CredentialSource::ReadMethod;
    const QList<CredentialItem> items = candidateItems(m_source.listItems());
    const QList<Method> methods = m_source.readMethods();
    bool approvalNeeded = false;
    for (const CredentialItem& item : items) {
        for (const Method method : methods) {
            if (method == Method::direct && !allowInteraction && !m_promptSuppressionChecked) {
                m_promptSuppressionChecked = true;
                if (m_source.promptSuppression() == CredentialSource::PromptSuppression::unavailable)
                    qCInfo(lcUsage, "키체인 허용 창 억제를 쓸 수 없음 (심벌 없음)");
            }
            const CredentialRead read = m_source.readSecret(item.service, item.account, method, allowInteraction);
            switch (read.outcome) {
            case CredentialRead::Outcome::found:
                // A secret that is not the expected JSON falls through to the next method or item.
                if (auto parsed = parseCredentialJson(read.secret)) {
                    if (method == Method::helperTool)
                        qCInfo(lcUsage, "키체인 읽기 성공(security): %s", qUtf8Printable(item.service));
                    else
                        qCInfo(lcUsage, "키체인 읽기 성공: %s", qUtf8Printable(item.service));
                    return *parsed;
                }
                break;
            case CredentialRead::Outcome::needsApproval:
                qCInfo(lcUsage, "키체인 허용 필요: %s 상태=%s 허용창=%s", qUtf8Printable(item.service),
                       errorName(read.error), allowInteraction ? "true" : "false");
                approvalNeeded = true;
                break;
            case CredentialRead::Outcome::unavailable:
                break;
            }
        }
    }
    if (approvalNeeded)
        return UsageError::keychainApprovalNeeded();
    return RuraError::credentialsNotFound();
}
