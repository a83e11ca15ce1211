/*
 * Serves the app's D-Bus interface on top of the keypad link and the usage model. The constructor
 * snapshots the usage JSON and the property values, then routes signals three ways: key presses
 * become KeyPressed, link changes and new fetch attempts are diffed against the snapshot and sent
 * as PropertiesChanged, and usage changes become UsageChanged only when the JSON really differs.
 * RefreshUsage calls are parked with delayed replies and all answered once fetchingChanged reports
 * that the fetch has ended. Replies and signals go out on the connection set by setExportedOn.
 */
#include "app/AppBusAdaptor.h"

#include "app/AppBusNames.h"
#include "app/UsageCommand.h"
#include "app/UsageStatus.h"
#include "core/LogCategories.h"
#include "keypad/BLEManager.h"
#include "usage/UsageViewModel.h"

#include <QDBusConnection>
#include <QMetaProperty>

#include <limits>

namespace {

constexpr uint kFirstPosition = 1;
constexpr uint kLastPosition = 16;

// Accepts 0 through 4294967295; -1 and 4294967296 are both rejected.
bool fitsUnsigned32(qint64 value)
{
    return value >= 0 && value <= qint64(std::numeric_limits<uint>::max());
}

} // namespace

AppBusAdaptor::AppBusAdaptor(QObject* object, BLEManager& link, UsageViewModel& usage, Windows windows)
    : QDBusAbstractAdaptor(object), m_link(link), m_usage(usage), m_windows(std::move(windows)), m_bus(QString())
{
    // Both snapshots are taken at construction, so the first announcement or UsageChanged carries
    // only what moved since then.
    m_lastUsage = UsageStatus::of(m_usage).toJson();
    m_announced = propertyValues();
    connect(&m_link, &BLEManager::keyPressed, this, &AppBusAdaptor::onKeyPressed);
    connect(&m_link, &BLEManager::connectionStateChanged, this, &AppBusAdaptor::announceProperties);
    connect(&m_link, &BLEManager::connectedDeviceChanged, this, &AppBusAdaptor::announceProperties);
    connect(&m_usage, &UsageViewModel::lastAttemptAtChanged, this, &AppBusAdaptor::announceProperties);
    connect(&m_usage, &UsageViewModel::changed, this, &AppBusAdaptor::onUsageChanged);
    connect(&m_usage, &UsageViewModel::fetchingChanged, this, &AppBusAdaptor::answerRefreshes);
}

AppBusAdaptor::~AppBusAdaptor() = default;

QString AppBusAdaptor::connectionState() const
{
    // Disconnected falls through to the shared return, which also covers any value the switch does
    // not list.
    switch (m_link.connectionState()) {
    case ConnectionState::Connected:
        return QStringLiteral("connected");
    case ConnectionState::Scanning:
        return QStringLiteral("scanning");
    case ConnectionState::Disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

QString AppBusAdaptor::keypadName() const
{
    const std::optional<DeviceRecord> device = m_link.connectedDevice();
    return device ? device->displayName() : QString(QLatin1String(""));
}

QString AppBusAdaptor::usageLastAttemptAt() const
{
    const QDateTime attempt = m_usage.lastAttemptAt();
    return attempt.isValid() ? usageTimeText(attempt) : QString(QLatin1String(""));
}

void AppBusAdaptor::setExportedOn(const QDBusConnection& bus, const QString& path)
{
    m_bus = bus;
    m_path = path;
}

QVariantMap AppBusAdaptor::propertyValues() const
{
    QVariantMap values;
    const QMetaObject* meta = metaObject();
    // Starting at propertyOffset reads only this class's own properties, so QObject's objectName
    // is never announced.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(this));
    return values;
}

void AppBusAdaptor::announceProperties()
{
    const QVariantMap now = propertyValues();
    QVariantMap changed;
    // The snapshot is replaced even when nothing can be sent, so changes made before export are
    // never announced afterwards.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    if (changed.isEmpty() || !m_bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(m_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface name, the changed values and an empty list of
    // invalidated properties.
    signal << QString::fromLatin1(AppBusNames::interface) << changed << QStringList();
    m_bus.send(signal);
}

void AppBusAdaptor::PressKey(uint position, const QDBusMessage& call)
{
    if (position < kFirstPosition || position > kLastPosition) {
        // Marking the reply delayed stops Qt from sending its automatic empty reply, so the error
        // sent next is the only answer; a valid position returns normally and gets that empty
        // reply.
        call.setDelayedReply(true);
        m_bus.send(call.createErrorReply(QString::fromLatin1(AppBusNames::invalidPositionError),
                                         QStringLiteral("position must be 1-16")));
        return;
    }
    m_link.simulatePress(qint64(position));
}

void AppBusAdaptor::ShowWindow()
{
    if (m_windows.showWindow)
        m_windows.showWindow();
}

void AppBusAdaptor::ShowUsagePanel()
{
    if (m_windows.showUsagePanel)
        m_windows.showUsagePanel();
}

void AppBusAdaptor::RefreshUsage(const QDBusMessage& call)
{
    // The answer waits for the end of the fetch, so a script can read the result right after.
    call.setDelayedReply(true);
    // Every call is kept, duplicates included, and each one gets its own reply.
    m_refreshCalls.push_back(call);
    // A fetch already running is as fresh as a new one would be: its end answers this call too.
    if (!m_usage.isFetching())
        m_usage.load(true);
}

QString AppBusAdaptor::GetUsage() const
{
    return QString::fromUtf8(UsageStatus::of(m_usage).toJson());
}

void AppBusAdaptor::onKeyPressed(qint64 position, qint64 raw)
{
    // The signal's numbers are unsigned 32-bit; a keypad sending numbers beyond them is announced no further.
    if (!fitsUnsigned32(position) || !fitsUnsigned32(raw)) {
        qCDebug(lcDBus) << "KeyPressed not sent for a raw number outside 0 to 4294967295:" << raw;
        return;
    }
    Q_EMIT KeyPressed(uint(position), uint(raw));
}

void AppBusAdaptor::onUsageChanged()
{
    const QByteArray json = UsageStatus::of(m_usage).toJson();
    // The model's changed signal can fire without the exported JSON changing; those cases send
    // nothing.
    if (json == m_lastUsage)
        return;
    m_lastUsage = json;
    Q_EMIT UsageChanged(QString::fromUtf8(json));
}

void AppBusAdaptor::answerRefreshes()
{
    // fetchingChanged also fires when a fetch starts; calls are answered only once fetching has
    // stopped.
    if (m_usage.isFetching() || m_refreshCalls.empty())
        return;
    // Taking the whole queue leaves it empty, so each parked call is answered exactly once.
    const std::vector<QDBusMessage> calls = std::exchange(m_refreshCalls, {});
    for (const QDBusMessage& call : calls)
        m_bus.send(call.createReply());
}
