#include "platform/linux/portal/PortalFileChooser.h"

#include "core/LogCategories.h"
#include "platform/linux/dbus/DBusNameOwner.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One entry of the portal's "filters" option, a(sa(us)): a name and its patterns, 1 meaning a MIME type.
struct MimePattern
{
    uint kind = 1;
    QString pattern;
};
struct Filter
{
    QString name;
    QList<MimePattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& argument, const MimePattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, MimePattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(MimePattern)
Q_DECLARE_METATYPE(Filter)

PortalFileChooser::PortalFileChooser(const QDBusConnection& bus, std::unique_ptr<FileChooser> fallback,
                                     int callTimeoutMs, QObject* parent)
    : FileChooser(parent), m_bus(bus), m_fallback(std::move(fallback)), m_callTimeoutMs(callTimeoutMs)
{
    qDBusRegisterMetaType<MimePattern>();
    qDBusRegisterMetaType<QList<MimePattern>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    if (!m_bus.isConnected())
        return;
    m_owner = new DBusNameOwner(m_bus, kService, callTimeoutMs, this);
    // A portal that goes away (or is replaced) takes its open requests with it: they end as cancelled, so the
    // next press can ask again.
    connect(m_owner, &DBusNameOwner::ownerChanged, this, [this](const QString& owner) {
        if (m_pending && m_pending->accepted && owner != m_pending->portal)
            finish(QString());
    });
}

PortalFileChooser::~PortalFileChooser()
{
    if (m_pending && m_pending->accepted)
        closeRequest(m_pending->path, m_pending->portal);
}

bool PortalFileChooser::isOpen() const
{
    return m_pending.has_value() || m_fallback->isOpen();
}

QString PortalFileChooser::requestPath(const QString& uniqueName, const QString& token)
{
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kObject + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QVariantMap PortalFileChooser::openFileOptions(const Request& request, const QString& token)
{
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    if (!request.acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    options.insert(QStringLiteral("multiple"), false);
    if (request.kind == Kind::Folder)
        options.insert(QStringLiteral("directory"), true);
    if (request.kind == Kind::Image) {
        Filter images{QStringLiteral("이미지"), {}};
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            images.patterns.append({1, QString::fromLatin1(type)});
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<Filter>{images}));
    }
    if (!request.startFolder.isEmpty())
        options.insert(QStringLiteral("current_folder"), QFile::encodeName(request.startFolder) + '\0');
    return options;
}

bool PortalFileChooser::choose(const Request& request, QObject* context, Done done)
{
    if (m_fallback->isOpen())
        return m_fallback->choose(request, context, std::move(done)); // brings Qt's dialog forward
    if (m_pending) {
        // The portal offers no way to raise its dialog; the desktop shows it above our windows already.
        qCInfo(lcPortal, "A folder or file chooser is already open");
        return false;
    }
    if (!m_bus.isConnected() || (m_owner->isKnown() && m_owner->owner().isEmpty()))
        return m_fallback->choose(request, context, std::move(done));

    const QString token = QStringLiteral("rizovo%1").arg(++m_tokens);
    m_pending = Pending{request, context, context != nullptr, std::move(done), {}, {}, false, std::nullopt};
    // Listening before asking: a portal may answer before its reply to the call has been read.
    m_pending->path = requestPath(m_bus.baseService(), token);
    watchResponse(m_pending->path);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kFileChooser, QStringLiteral("OpenFile"));
    call << QString() << request.message << openFileOptions(request, token);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    const QString expectedPath = m_pending->path;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expectedPath] {
        watcher->deleteLater();
        if (!m_pending || m_pending->path != expectedPath || m_pending->accepted)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcPortal, "The file chooser portal did not take the request (%s); using Qt's dialog",
                   qPrintable(reply.error().name()));
            // A portal that was only slow may still show its dialog: it is told to drop the request.
            if (reply.error().type() == QDBusError::NoReply || reply.error().type() == QDBusError::Timeout)
                closeRequest(expectedPath, m_owner ? m_owner->owner() : QString());
            fallBack();
            return;
        }
        m_pending->accepted = true;
        m_pending->portal = reply.reply().service();
        // Portals before version 0.9 chose the path themselves.
        const QString path = reply.value().path();
        if (path != m_pending->path) {
            m_pending->path = path;
            watchResponse(path);
        }
        if (const auto early = std::exchange(m_pending->early, std::nullopt);
            early && early->service() == m_pending->portal && early->path() == m_pending->path &&
            early->arguments().size() == 2)
            answer(early->arguments().at(0).toUInt(), qdbus_cast<QVariantMap>(early->arguments().at(1)));
    });
    return true;
}

void PortalFileChooser::watchResponse(const QString& path)
{
    unwatchResponse();
    // Any sender reaches the slot, which checks it: the portal's current owner alone may answer.
    m_bus.connect(QString(), path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_watchedPath = path;
}

void PortalFileChooser::unwatchResponse()
{
    if (m_watchedPath.isEmpty())
        return;
    m_bus.disconnect(QString(), m_watchedPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_watchedPath.clear();
}

void PortalFileChooser::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    if (!m_pending || message.path() != m_pending->path)
        return;
    const QString sender = message.service();
    const bool fromPortal = !sender.isEmpty() && ((m_owner && m_owner->isFromOwner(sender)) ||
                                                  (m_pending->accepted && sender == m_pending->portal));
    if (!fromPortal) {
        if (!m_pending->accepted && m_owner && !m_owner->isKnown()) {
            m_pending->early = message;
            return;
        }
        qCWarning(lcPortal, "Ignored a file chooser answer from %s, which is not the portal", qPrintable(sender));
        return;
    }
    answer(response, results);
}

void PortalFileChooser::answer(uint response, const QVariantMap& results)
{
    QString chosen;
    if (response == 0) {
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        const QUrl url = uris.isEmpty() ? QUrl() : QUrl(uris.constFirst());
        // Only a local file names something here; anything else counts as nothing chosen.
        if (url.isLocalFile())
            chosen = url.toLocalFile();
    }
    finish(chosen);
}

void PortalFileChooser::finish(const QString& chosen)
{
    if (!m_pending)
        return;
    unwatchResponse();
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    if (!pending.hasContext || pending.context)
        pending.done(chosen);
}

void PortalFileChooser::fallBack()
{
    if (!m_pending)
        return;
    unwatchResponse();
    Pending pending = std::move(*m_pending);
    m_pending.reset();
    if (pending.hasContext && !pending.context)
        return;
    m_fallback->choose(pending.request, pending.context.data(), std::move(pending.done));
}

void PortalFileChooser::closeRequest(const QString& path, const QString& portal)
{
    if (path.isEmpty() || !m_bus.isConnected())
        return;
    const QDBusMessage close =
        QDBusMessage::createMethodCall(portal.isEmpty() ? kService : portal, path, kRequest, QStringLiteral("Close"));
    m_bus.asyncCall(close, m_callTimeoutMs);
}
