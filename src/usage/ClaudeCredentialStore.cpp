#include "usage/ClaudeCredentialStore.h"

#include "core/Clock.h"
#include "platform/CredentialSource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTimeZone>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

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

bool isToken68(const QString& token)
{
    // RFC 6750's b64token (RFC 7235's token68): 1*( ALPHA / DIGIT / "-" / "." / "_" / "~" / "+" / "/" ) *"=".
    qsizetype i = 0;
    const auto isTokenChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
               u == u'.' || u == u'_' || u == u'~' || u == u'+' || u == u'/';
    };
    while (i < token.size() && isTokenChar(token[i]))
        ++i;
    if (i == 0)
        return false;
    while (i < token.size() && token[i] == u'=')
        ++i;
    return i == token.size();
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
    // Anything else (a line break, a space, a quote) would change the request's headers, not just its token.
    if (!isToken68(token.toString()))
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
                          attributes.modifiedAt.isValid() ? attributes.modifiedAt : CredentialItem::distantPast(),
                          attributes.location};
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
        return {
            CredentialItem{QString::fromLatin1(servicePrefix), std::nullopt, CredentialItem::distantPast(), QString()}};
    std::stable_sort(items.begin(), items.end(),
                     [](const CredentialItem& a, const CredentialItem& b) { return a.modifiedAt > b.modifiedAt; });
    return items;
}

// The store's cache and source, shared with the threads reading for it so that either may end first.
struct ClaudeCredentialStore::State
{
    explicit State(std::shared_ptr<CredentialSource> credentialSource) : source(std::move(credentialSource)) {}

    UsageResult<Credentials> load(bool allowInteraction, double now);
    UsageResult<ParsedCredentials> readFromSource(bool allowInteraction);
    void invalidate();

    const std::shared_ptr<CredentialSource> source;
    // One reader at a time, held from the cache check to the end of the read: a second caller waits and then
    // finds the first caller's token in the cache. Timed, so that a read stuck for good does not pile up
    // waiting threads.
    std::timed_mutex readerLock;
    // Guards the cache fields only, never across a read: forgetting the token does not wait for a read.
    std::mutex cacheLock;
    std::optional<QString> cachedToken;
    std::optional<double> cachedExpiresAt;
    std::optional<double> cachedReadAt;
    bool promptSuppressionChecked = false; // under readerLock
};

UsageResult<Credentials> ClaudeCredentialStore::State::load(bool allowInteraction, double now)
{
    std::unique_lock reader(readerLock, std::defer_lock);
    if (!reader.try_lock_for(readerWait))
        return RuraError::credentialsNotFound();
    {
        std::lock_guard guard(cacheLock);
        const bool valid = cachedExpiresAt ? *cachedExpiresAt - now > expiryMargin
                                           : cachedReadAt && now - *cachedReadAt < maxAgeWithoutExpiry;
        if (cachedToken && valid)
            return Credentials{*cachedToken, cachedExpiresAt, true};
    }
    const UsageResult<ParsedCredentials> read = readFromSource(allowInteraction);
    if (!read.ok())
        return read.failure();
    std::lock_guard guard(cacheLock);
    cachedToken = read.value().token;
    cachedExpiresAt = read.value().expiresAt;
    cachedReadAt = now;
    return Credentials{read.value().token, read.value().expiresAt, false};
}

void ClaudeCredentialStore::State::invalidate()
{
    std::lock_guard guard(cacheLock);
    cachedToken.reset();
    cachedExpiresAt.reset();
    cachedReadAt.reset();
}

UsageResult<ParsedCredentials> ClaudeCredentialStore::State::readFromSource(bool allowInteraction)
{
    using Method = CredentialSource::ReadMethod;
    const QList<CredentialItem> items = candidateItems(source->listItems());
    const QList<Method> methods = source->readMethods();
    bool approvalNeeded = false;
    for (const CredentialItem& item : items) {
        for (const Method method : methods) {
            if (method == Method::direct && !allowInteraction && !promptSuppressionChecked) {
                promptSuppressionChecked = true;
                if (source->promptSuppression() == CredentialSource::PromptSuppression::unavailable)
                    qCInfo(lcUsage, "키체인 허용 창 억제를 쓸 수 없음 (심벌 없음)");
            }
            const CredentialRead read = source->readSecret(item.service, item.account, method, allowInteraction);
            switch (read.outcome) {
            case CredentialRead::Outcome::found:
                // A secret that is not the expected JSON falls through to the next method or item.
                if (auto parsed = parseCredentialJson(read.secret)) {
                    qCInfo(lcUsage, "로그인 정보 읽기 성공: %s",
                           qUtf8Printable(item.location.isEmpty() ? item.service : item.location));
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

ClaudeCredentialStore::ClaudeCredentialStore(std::shared_ptr<CredentialSource> source, const Clock& clock)
    : m_state(std::make_shared<State>(std::move(source))), m_clock(clock)
{
}

ClaudeCredentialStore::ClaudeCredentialStore(CredentialSource& source, const Clock& clock)
    : ClaudeCredentialStore(std::shared_ptr<CredentialSource>(std::shared_ptr<void>(), &source), clock)
{
}

ClaudeCredentialStore::~ClaudeCredentialStore() = default;

UsageResult<Credentials> ClaudeCredentialStore::loadCredentials(bool allowInteraction)
{
    return m_state->load(allowInteraction, secondsSinceEpoch(m_clock.now()));
}

QFuture<UsageResult<Credentials>> ClaudeCredentialStore::loadCredentialsDetached(bool allowInteraction,
                                                                                 bool invalidateFirst)
{
    auto promise = std::make_shared<QPromise<UsageResult<Credentials>>>();
    QFuture<UsageResult<Credentials>> future = promise->future();
    promise->start();
    const double now = secondsSinceEpoch(m_clock.now());
    // Not a pooled thread: a pool is waited for when the application ends, and this read may never return.
    auto read = [state = m_state, promise, allowInteraction, invalidateFirst, now] {
        if (invalidateFirst)
            state->invalidate();
        promise->addResult(state->load(allowInteraction, now));
        promise->finish();
    };
    try {
        std::thread(std::move(read)).detach();
    } catch (const std::system_error&) {
        promise->addResult(UsageResult<Credentials>(RuraError::credentialsNotFound()));
        promise->finish();
    }
    return future;
}

void ClaudeCredentialStore::invalidate()
{
    m_state->invalidate();
}
