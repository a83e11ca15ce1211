#include "platform/linux/portal/PortalKeyInjector.h"

#include "core/LogCategories.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/dbus/DBusNameOwner.h"
#include "platform/linux/x11/X11KeyTable.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kDeviceKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kCallTimeoutMsecs = 5000;
constexpr qsizetype kMaxUnsendableShown = 16;

// X keysyms of the modifier keys a shortcut presses.
constexpr quint32 kShiftL = 0xffe1, kControlL = 0xffe3, kAltL = 0xffe9, kSuperL = 0xffeb;

QString characterOf(quint32 keysym)
{
    const char32_t codePoint = keysym >= 0x01000000 ? char32_t(keysym - 0x01000000) : char32_t(keysym);
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace

PortalKeyInjector::PortalKeyInjector(const QDBusConnection& bus, QObject* parent)
    : QueuedKeyInjector(lcPortal, parent), m_bus(bus),
      m_owner(new DBusNameOwner(bus, kService, kCallTimeoutMsecs, this))
{
    // Without a store of its own the token lives as long as the injector: a session the desktop closes starts
    // again without asking.
    m_tokens = {[this] { return m_memoryToken; }, [this](const QString& token) { m_memoryToken = token; }};
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this,
            [this] { sessionFailed(State::Refused, "the desktop did not answer the permission request in time"); });
}

PortalKeyInjector::~PortalKeyInjector()
{
    // Keys still down go up before the session ends.
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        for (auto keysym = it->crbegin(); keysym != it->crend(); ++keysym)
            notifyKeysym(*keysym, false);
    }
    m_held.clear();
    closeSession();
}

QString PortalKeyInjector::backendName()
{
    return QStringLiteral("RemoteDesktop portal");
}

bool PortalKeyInjector::portalIsOnBus(const QDBusConnection& bus)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(kService).value())
        return true;
    return daemon->activatableServiceNames().value().contains(kService);
}

KeySendingAvailability PortalKeyInjector::availability()
{
    KeySendingAvailability result;
    switch (m_state) {
    case State::Idle:
    case State::Probing:
    case State::Starting:
    case State::Running:
        // Keys are taken and wait for the session; the permission is asked for at the first one.
        result = KeySendingAvailability::availableThrough(backendName());
        break;
    case State::Refused:
        result = KeySendingAvailability::missing(KeySendingCause::PermissionNeeded, true);
        break;
    case State::Unsupported:
        result = KeySendingAvailability::missing(KeySendingCause::WaylandUnsupported);
        break;
    }
    return result;
}

QString PortalKeyInjector::unsendableCharacters() const
{
    QString characters;
    for (const quint32 keysym : m_unsendable)
        characters += characterOf(keysym);
    return characters;
}

void PortalKeyInjector::requestAccess()
{
    if (m_state == State::Refused) {
        setState(State::Idle);
        startSession();
    } else if (m_state == State::Unsupported) {
        qCWarning(lcPortal, "Keyboard input is not available: the desktop's RemoteDesktop portal offers no keyboard");
    }
}

bool PortalKeyInjector::acceptsJobs() const
{
    return m_state != State::Refused && m_state != State::Unsupported;
}

void PortalKeyInjector::jobQueued()
{
    if (m_state == State::Running)
        scheduleRun();
    else if (m_state == State::Idle)
        startSession();
}

bool PortalKeyInjector::isWaiting() const
{
    return m_state != State::Running;
}

bool PortalKeyInjector::waitForPeer(QDeadlineTimer deadline)
{
    // The portal answers over the bus, which the event loop reads.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(deadline.remainingTime()));
    return true;
}

QString PortalKeyInjector::nextToken()
{
    return QStringLiteral("rizovo%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokenCounter);
}

void PortalKeyInjector::startSession()
{
    if (m_state != State::Idle)
        return;
    m_startTimer.start(m_startTimeoutMsecs);
    probe();
}

void PortalKeyInjector::probe()
{
    setState(State::Probing);
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
    get << kRemoteDesktop;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeoutMsecs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *pending;
        if (m_state != State::Probing)
            return;
        if (reply.isError()) {
            qCWarning(lcPortal, "The RemoteDesktop portal does not answer: %s", qPrintable(reply.error().message()));
            sessionFailed(State::Unsupported, "no portal");
            return;
        }
        const QVariantMap properties = reply.value();
        m_version = properties.value(QStringLiteral("version")).toUInt();
        const uint types = properties.value(QStringLiteral("AvailableDeviceTypes")).toUInt();
        if (!(types & kDeviceKeyboard)) {
            sessionFailed(State::Unsupported, "the portal offers no keyboard");
            return;
        }
        setState(State::Starting);
        const QString token = nextToken();
        call(Step::CreateSession, QStringLiteral("CreateSession"),
             {QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), nextToken()}}},
             token);
    });
}

void PortalKeyInjector::call(Step step, const QString& method, const QVariantList& arguments, const QString& token)
{
    m_step = step;
    // The request object's path is known before the call, so the answer cannot come before we listen.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listenForResponse(kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMsecs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, step](QDBusPendingCallWatcher* pending) {
        pending->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *pending;
        if (m_step != step || m_state != State::Starting)
            return;
        if (reply.isError()) {
            qCWarning(lcPortal, "The RemoteDesktop portal refused a call: %s", qPrintable(reply.error().message()));
            sessionFailed(State::Unsupported, "call failed");
            return;
        }
        // Older portals name the request object themselves.
        if (reply.value().path() != m_requestPath)
            listenForResponse(reply.value().path());
    });
}

void PortalKeyInjector::listenForResponse(const QString& path)
{
    stopListening();
    m_requestPath = path;
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalKeyInjector::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_requestPath.clear();
}

void PortalKeyInjector::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    if (!m_owner->isFromOwner(message.service()) || message.path() != m_requestPath || m_state != State::Starting)
        return;
    stopListening();
    if (response != 0) {
        sessionFailed(State::Refused, response == 1 ? "the user refused remote input" : "the portal refused");
        return;
    }
    switch (m_step) {
    case Step::None:
        return;
    case Step::CreateSession: {
        m_sessionPath = results.value(QStringLiteral("session_handle")).toString();
        if (m_sessionPath.isEmpty()) {
            sessionFailed(State::Unsupported, "no session handle");
            return;
        }
        m_bus.connect(kService, m_sessionPath, kSession, QStringLiteral("Closed"), this,
                      SLOT(onSessionClosed(QVariantMap, QDBusMessage)));
        QVariantMap options{{QStringLiteral("types"), kDeviceKeyboard}};
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            const QString restore = m_tokens.load ? m_tokens.load() : QString();
            if (!restore.isEmpty())
                options.insert(QStringLiteral("restore_token"), restore);
        }
        const QString token = nextToken();
        options.insert(QStringLiteral("handle_token"), token);
        call(Step::SelectDevices, QStringLiteral("SelectDevices"),
             {QVariant::fromValue(QDBusObjectPath(m_sessionPath)), options}, token);
        return;
    }
    case Step::SelectDevices: {
        const QString token = nextToken();
        call(Step::Start, QStringLiteral("Start"),
             {QVariant::fromValue(QDBusObjectPath(m_sessionPath)), QString(),
              QVariantMap{{QStringLiteral("handle_token"), token}}},
             token);
        return;
    }
    case Step::Start:
        if (!(results.value(QStringLiteral("devices")).toUInt() & kDeviceKeyboard)) {
            sessionFailed(State::Refused, "the keyboard was not granted");
            return;
        }
        if (m_version >= 2 && m_tokens.save) {
            // Single-use: the portal hands out a new token with every start.
            const QString restore = results.value(QStringLiteral("restore_token")).toString();
            if (!restore.isEmpty())
                m_tokens.save(restore);
        }
        m_step = Step::None;
        m_startTimer.stop();
        qCInfo(lcPortal, "The RemoteDesktop portal session started");
        setState(State::Running);
        runJobs();
        return;
    }
}

void PortalKeyInjector::onSessionClosed(const QVariantMap&, const QDBusMessage& message)
{
    if (!m_owner->isFromOwner(message.service()) || message.path() != m_sessionPath)
        return;
    qCInfo(lcPortal, "The desktop closed the remote input session");
    m_bus.disconnect(kService, m_sessionPath, kSession, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap, QDBusMessage)));
    m_sessionPath.clear();
    m_held.clear();
    // The next key starts a new session (with the restore token, where there is one).
    dropQueued("the session was closed");
    setState(State::Idle);
}

void PortalKeyInjector::sessionFailed(State state, const char* why)
{
    qCWarning(lcPortal, "Remote input is not available: %s", why);
    m_startTimer.stop();
    stopListening();
    closeSession();
    m_step = Step::None;
    dropQueued(why);
    setState(state);
}

void PortalKeyInjector::closeSession()
{
    if (m_sessionPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_sessionPath, kSession, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap, QDBusMessage)));
    m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_sessionPath, kSession, QStringLiteral("Close")));
    m_sessionPath.clear();
}

void PortalKeyInjector::setState(State state)
{
    if (state == m_state)
        return;
    const KeySendingAvailability before = availability();
    m_state = state;
    if (availability() != before)
        Q_EMIT availabilityChanged();
}

void PortalKeyInjector::dropQueued(const char* why)
{
    const qsizetype count = jobs().size();
    jobs().clear();
    if (count > 0) {
        qCWarning(lcPortal, "%lld queued keyboard actions dropped: %s", qint64(count), why);
        Q_EMIT jobsDropped(int(count));
    }
    finishIdle();
}

void PortalKeyInjector::runJobs()
{
    while (m_state == State::Running && !jobs().isEmpty()) {
        if (jobs().front().kind == KeyJob::Kind::Text)
            runText(jobs().takeText());
        else
            runKey(jobs().takeFront());
    }
    finishIdle();
}

void PortalKeyInjector::runKey(const KeyJob& job)
{
    if (job.kind == KeyJob::Kind::KeyUp) {
        const QList<quint32> held = m_held.take(job.keyCode);
        for (auto keysym = held.crbegin(); keysym != held.crend(); ++keysym)
            notifyKeysym(*keysym, false);
        return;
    }
    const auto keysym = keysymForMacKeyCode(job.keyCode);
    if (!keysym) {
        qCWarning(lcPortal, "No key for macOS key code %u", unsigned(job.keyCode));
        Q_EMIT jobsDropped(1);
        return;
    }
    QList<quint32> pressed;
    const std::pair<quint64, quint32> modifiers[] = {{ModifierFlags::shift, kShiftL},
                                                     {ModifierFlags::control, kControlL},
                                                     {ModifierFlags::option, kAltL},
                                                     {ModifierFlags::command, kSuperL}};
    for (const auto& [flag, modifier] : modifiers) {
        if (job.flags & flag)
            pressed.append(modifier);
    }
    pressed.append(*keysym);
    for (const quint32 k : std::as_const(pressed))
        notifyKeysym(k, true);
    m_held.insert(job.keyCode, pressed);
}

void PortalKeyInjector::runText(const QString& text)
{
    const QList<quint32> keysyms = keysymsForText(text);
    const std::optional<QSet<quint32>> typable = m_layout ? m_layout() : std::nullopt;
    QList<quint32> refused;
    for (const quint32 keysym : keysyms) {
        if (typable && !typable->contains(keysym)) {
            if (!refused.contains(keysym))
                refused.append(keysym);
            continue;
        }
        notifyKeysym(keysym, true);
        notifyKeysym(keysym, false);
    }
    if (refused.isEmpty())
        return;
    // Logged once per character, so a macro pressed again and again does not fill the log.
    qsizetype fresh = 0;
    for (const quint32 keysym : std::as_const(refused)) {
        if (!m_loggedUnsendable.contains(keysym)) {
            m_loggedUnsendable.insert(keysym);
            ++fresh;
        }
    }
    if (fresh > 0)
        qCWarning(lcPortal, "The desktop's layout cannot type %lld characters of a text; they were not sent",
                  qint64(fresh));
    beep();
    Q_EMIT jobsDropped(1);
    // The latest first, a few of them: enough for the settings row to name them.
    QList<quint32> unsendable = refused;
    for (const quint32 keysym : std::as_const(m_unsendable)) {
        if (!unsendable.contains(keysym))
            unsendable.append(keysym);
    }
    unsendable.resize(std::min<qsizetype>(unsendable.size(), kMaxUnsendableShown));
    if (unsendable != m_unsendable) {
        m_unsendable = unsendable;
        Q_EMIT availabilityChanged();
    }
}

void PortalKeyInjector::notifyKeysym(quint32 keysym, bool down)
{
    if (m_sessionPath.isEmpty())
        return;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, QStringLiteral("NotifyKeyboardKeysym"));
    message << QVariant::fromValue(QDBusObjectPath(m_sessionPath)) << QVariantMap() << int(keysym)
            << uint(down ? 1 : 0);
    // In order on the bus; the answers carry nothing we need.
    message.setAutoStartService(false);
    m_bus.asyncCall(message, kCallTimeoutMsecs);
}
