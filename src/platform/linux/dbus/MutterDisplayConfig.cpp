/*
 * Reads Mutter's display state over D-Bus, keeps it in a plain form, and answers the display
 * questions and rearrangements from it. The Wire structs and their stream operators mirror
 * Mutter's D-Bus structures field by field, and registerTypes makes them known to Qt before any
 * reply is decoded or configuration sent. refresh passes each GetCurrentState reply through
 * stateFromWire into m_state and gives new connectors an id. configureMirroring builds either one
 * shared logical monitor or a row of separate ones from that state and sends it with
 * ApplyMonitorsConfig. Until the first reply arrives, configureMirroring refuses and the display
 * lists are empty.
 */
#include "platform/linux/dbus/MutterDisplayConfig.h"

#include "core/LogCategories.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
constexpr quint32 kTemporary = 1;

// The wire forms of GetCurrentState and ApplyMonitorsConfig.
struct WireMode
{
    // The fields are streamed in this order, and that order is the structure's layout on the wire.
    // Adding or moving a field means changing both operators.
    QString id;
    qint32 width = 0;
    qint32 height = 0;
    double refresh = 0;
    double preferredScale = 1;
    QList<double> supportedScales;
    QVariantMap properties;
};
struct WireMonitorId
{
    QString connector, vendor, product, serial;
};
struct WireMonitor
{
    WireMonitorId id;
    QList<WireMode> modes;
    QVariantMap properties;
};
struct WireLogicalMonitor
{
    qint32 x = 0;
    qint32 y = 0;
    double scale = 1;
    quint32 transform = 0;
    bool primary = false;
    QList<WireMonitorId> monitors;
    QVariantMap properties;
};
struct WireMonitorAssignment
{
    QString connector;
    QString modeId;
    QVariantMap properties;
};
struct WireLogicalMonitorConfig
{
    // This is the form sent to ApplyMonitorsConfig. Unlike WireLogicalMonitor, it has no
    // properties map and names its monitors by connector and mode id.
    qint32 x = 0;
    qint32 y = 0;
    double scale = 1;
    quint32 transform = 0;
    bool primary = false;
    QList<WireMonitorAssignment> monitors;
};

} // namespace

Q_DECLARE_METATYPE(WireMode)
Q_DECLARE_METATYPE(WireMonitorId)
Q_DECLARE_METATYPE(WireMonitor)
Q_DECLARE_METATYPE(WireLogicalMonitor)
Q_DECLARE_METATYPE(WireMonitorAssignment)
Q_DECLARE_METATYPE(WireLogicalMonitorConfig)

namespace {

// Each pair of operators writes and reads one D-Bus structure bracketed by beginStructure and
// endStructure. The writer and reader of a type must list the same fields in the same order.
QDBusArgument& operator<<(QDBusArgument& a, const WireMode& m)
{
    a.beginStructure();
    a << m.id << m.width << m.height << m.refresh << m.preferredScale << m.supportedScales << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireMode& m)
{
    a.beginStructure();
    a >> m.id >> m.width >> m.height >> m.refresh >> m.preferredScale >> m.supportedScales >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const WireMonitorId& m)
{
    a.beginStructure();
    a << m.connector << m.vendor << m.product << m.serial;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireMonitorId& m)
{
    a.beginStructure();
    a >> m.connector >> m.vendor >> m.product >> m.serial;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const WireMonitor& m)
{
    a.beginStructure();
    a << m.id << m.modes << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireMonitor& m)
{
    a.beginStructure();
    a >> m.id >> m.modes >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const WireLogicalMonitor& m)
{
    a.beginStructure();
    a << m.x << m.y << m.scale << m.transform << m.primary << m.monitors << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireLogicalMonitor& m)
{
    a.beginStructure();
    a >> m.x >> m.y >> m.scale >> m.transform >> m.primary >> m.monitors >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const WireMonitorAssignment& m)
{
    a.beginStructure();
    a << m.connector << m.modeId << m.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireMonitorAssignment& m)
{
    a.beginStructure();
    a >> m.connector >> m.modeId >> m.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const WireLogicalMonitorConfig& m)
{
    a.beginStructure();
    a << m.x << m.y << m.scale << m.transform << m.primary << m.monitors;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, WireLogicalMonitorConfig& m)
{
    a.beginStructure();
    a >> m.x >> m.y >> m.scale >> m.transform >> m.primary >> m.monitors;
    a.endStructure();
    return a;
}

// Converts a GetCurrentState reply into State, keeping only the connector of each monitor and of
// each logical monitor's members. The current and preferred flags come from each mode's property
// map, and a missing key reads as false.
MutterDisplayConfig::State stateFromWire(quint32 serial, const QList<WireMonitor>& monitors,
                                         const QList<WireLogicalMonitor>& logical, const QVariantMap& properties)
{
    MutterDisplayConfig::State state;
    state.serial = serial;
    // Any layout mode other than 2 counts as logical layout, including a missing entry, which
    // defaults to 1.
    state.logicalLayout = properties.value(QStringLiteral("layout-mode"), 1u).toUInt() != 2;
    for (const WireMonitor& wire : monitors) {
        MutterDisplayConfig::Monitor monitor{wire.id.connector, {}};
        for (const WireMode& mode : wire.modes)
            monitor.modes.append({mode.id, QSize(mode.width, mode.height), mode.refresh, mode.preferredScale,
                                  mode.properties.value(QStringLiteral("is-current")).toBool(),
                                  mode.properties.value(QStringLiteral("is-preferred")).toBool()});
        state.monitors.append(monitor);
    }
    for (const WireLogicalMonitor& wire : logical) {
        MutterDisplayConfig::LogicalMonitor monitor{wire.x, wire.y, wire.scale, wire.transform, wire.primary, {}};
        for (const WireMonitorId& id : wire.monitors)
            monitor.connectors.append(id.connector);
        state.logicalMonitors.append(monitor);
    }
    return state;
}

// Picks the mode flagged preferred, else the current one, else the first. It returns null only
// when the monitor lists no modes, and the pointer points into monitor.
const MutterDisplayConfig::Mode* preferredMode(const MutterDisplayConfig::Monitor& monitor)
{
    for (const MutterDisplayConfig::Mode& mode : monitor.modes) {
        if (mode.preferred)
            return &mode;
    }
    for (const MutterDisplayConfig::Mode& mode : monitor.modes) {
        if (mode.current)
            return &mode;
    }
    return monitor.modes.isEmpty() ? nullptr : &monitor.modes.first();
}

const MutterDisplayConfig::LogicalMonitor* primaryOf(const MutterDisplayConfig::State& state)
{
    for (const MutterDisplayConfig::LogicalMonitor& logical : state.logicalMonitors) {
        if (logical.primary)
            return &logical;
    }
    return state.logicalMonitors.isEmpty() ? nullptr : &state.logicalMonitors.first();
}

} // namespace

void MutterDisplayConfig::registerTypes()
{
    // A function-local static runs its initializer once, so repeated calls register the types only
    // the first time. This includes the call made by each constructed object.
    static const bool registered = [] {
        qDBusRegisterMetaType<WireMode>();
        qDBusRegisterMetaType<QList<WireMode>>();
        qDBusRegisterMetaType<WireMonitorId>();
        qDBusRegisterMetaType<QList<WireMonitorId>>();
        qDBusRegisterMetaType<WireMonitor>();
        qDBusRegisterMetaType<QList<WireMonitor>>();
        qDBusRegisterMetaType<WireLogicalMonitor>();
        qDBusRegisterMetaType<QList<WireLogicalMonitor>>();
        qDBusRegisterMetaType<WireMonitorAssignment>();
        qDBusRegisterMetaType<QList<WireMonitorAssignment>>();
        qDBusRegisterMetaType<WireLogicalMonitorConfig>();
        qDBusRegisterMetaType<QList<WireLogicalMonitorConfig>>();
        return true;
    }();
    Q_UNUSED(registered)
}

MutterDisplayConfig::MutterDisplayConfig(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    registerTypes();
    // MonitorsChanged only triggers a fresh read; its contents are not used. A failed subscription
    // is logged, and the state is still read once.
    if (!m_bus.connect(kService, kPath, kService, QStringLiteral("MonitorsChanged"), this, SLOT(refresh())))
        qCWarning(lcDBus, "Mutter's display changes cannot be followed: %s", qPrintable(m_bus.lastError().message()));
    refresh();
}

void MutterDisplayConfig::refresh()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCurrentState"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // On error the previous state is kept and stateChanged is not emitted. The watcher is a child
    // of this object, so it and its callback are destroyed with it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32, QList<WireMonitor>, QList<WireLogicalMonitor>, QVariantMap> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDBus, "Mutter's display state could not be read: %s", qPrintable(reply.error().message()));
            return;
        }
        m_state =
            stateFromWire(reply.argumentAt<0>(), reply.argumentAt<1>(), reply.argumentAt<2>(), reply.argumentAt<3>());
        m_hasState = true;
        // Connectors are only appended, never removed, so a display keeps its id across refreshes.
        // For example, with DP-1 then HDMI-1 seen they are 1 and 2, and HDMI-1 stays 2 after DP-1
        // disappears.
        for (const Monitor& monitor : std::as_const(m_state.monitors)) {
            if (!m_connectors.contains(monitor.connector))
                m_connectors.append(monitor.connector);
        }
        Q_EMIT stateChanged();
    });
}

// An unknown connector gives 0, a value no listed connector has.
DisplayId MutterDisplayConfig::idFor(const QString& connector) const
{
    const qsizetype index = m_connectors.indexOf(connector);
    return index < 0 ? 0 : DisplayId(index + 1);
}

QString MutterDisplayConfig::connectorFor(DisplayId id) const
{
    return id >= 1 && qsizetype(id) <= m_connectors.size() ? m_connectors.at(qsizetype(id) - 1) : QString();
}

QList<DisplayId> MutterDisplayConfig::onlineDisplays() const
{
    QList<DisplayId> ids;
    // Only monitors placed in a logical monitor count as online. A mirrored logical monitor
    // contributes one id per connector.
    for (const LogicalMonitor& logical : m_state.logicalMonitors) {
        for (const QString& connector : logical.connectors)
            ids.append(idFor(connector));
    }
    return ids;
}

DisplayId MutterDisplayConfig::mainDisplay() const
{
    const LogicalMonitor* primary = primaryOf(m_state);
    // Gives 0 when there is no logical monitor or the primary one holds no connector.
    return primary && !primary->connectors.isEmpty() ? idFor(primary->connectors.first()) : 0;
}

bool MutterDisplayConfig::isInMirrorSet(DisplayId display) const
{
    const QString connector = connectorFor(display);
    // Answers from the first logical monitor that holds the connector: true only when it holds
    // another connector too. A display in no logical monitor gives false.
    for (const LogicalMonitor& logical : m_state.logicalMonitors) {
        if (logical.connectors.contains(connector))
            return logical.connectors.size() > 1;
    }
    return false;
}

std::optional<QList<MutterDisplayConfig::LogicalMonitorConfig>> MutterDisplayConfig::mirroredConfig(const State& state)
{
    // Intersects the mode sizes monitor by monitor. If A has 1920x1080 and 1280x720 and B has
    // 1280x720 and 1024x768, only 1280x720 is left. With no monitors, common stays unset and no
    // configuration is returned.
    std::optional<QList<QSize>> common;
    for (const Monitor& monitor : state.monitors) {
        QList<QSize> sizes;
        for (const Mode& mode : monitor.modes)
            sizes.append(mode.size);
        if (!common)
            common = sizes;
        else
            common->removeIf([&sizes](const QSize& size) { return !sizes.contains(size); });
    }
    if (!common || common->isEmpty())
        return std::nullopt;
    // Picks the largest size by area, computed in 64 bits so width times height cannot overflow an
    // int. Among sizes of equal area, max_element keeps the first.
    const QSize size = *std::max_element(common->cbegin(), common->cend(), [](const QSize& a, const QSize& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    const LogicalMonitor* primary = primaryOf(state);
    LogicalMonitorConfig mirrored;
    // The mirror takes the primary's position, scale and transform, or the origin, 1 and 0 when
    // there is no logical monitor.
    mirrored.x = primary ? primary->x : 0;
    mirrored.y = primary ? primary->y : 0;
    mirrored.scale = primary ? primary->scale : 1;
    mirrored.transform = primary ? primary->transform : 0;
    mirrored.primary = true;
    for (const Monitor& monitor : state.monitors) {
        // The current mode when it has the size, else the one of that size with the highest refresh rate.
        const Mode* chosen = nullptr;
        for (const Mode& mode : monitor.modes) {
            if (mode.size != size)
                continue;
            // A current mode wins outright and is never replaced; otherwise a higher refresh rate
            // replaces the choice. For example, 1280x720 at 60 and 75, neither current, picks 75.
            if (!chosen || mode.current || (!chosen->current && mode.refresh > chosen->refresh))
                chosen = &mode;
        }
        // chosen is set here because every monitor has at least one mode of each size left in
        // common.
        mirrored.monitors.append({monitor.connector, chosen->id});
    }
    return QList<LogicalMonitorConfig>{mirrored};
}

QList<MutterDisplayConfig::LogicalMonitorConfig> MutterDisplayConfig::sideBySideConfig(const State& state)
{
    const LogicalMonitor* primary = primaryOf(state);
    const QString primaryConnector =
        primary && !primary->connectors.isEmpty() ? primary->connectors.first() : QString();
    // The primary's scale is applied to every monitor. With no logical monitor, the scale is 1 and
    // primaryConnector is empty.
    const double scale = primary ? primary->scale : 1;
    QList<LogicalMonitorConfig> configs;
    int x = 0;
    for (const Monitor& monitor : state.monitors) {
        // Back to each monitor's preferred mode: mirroring may have left it in a smaller common one.
        const Mode* mode = preferredMode(monitor);
        if (!mode)
            continue;
        LogicalMonitorConfig config;
        config.x = x;
        config.scale = scale;
        config.primary = monitor.connector == primaryConnector;
        config.monitors.append({monitor.connector, mode->id});
        configs.append(config);
        // Positions advance by each monitor's width, divided by the shared scale in logical
        // layout. For example, widths 3840 and 1920 at scale 2 give x 0, then 1920, then 2880 for
        // a next monitor; in physical layout they give 0 and 3840.
        x += state.logicalLayout ? int(mode->size.width() / scale) : mode->size.width();
    }
    return configs;
}

bool MutterDisplayConfig::configureMirroring(const QList<DisplayId>& displays, DisplayId target)
{
    // Only target decides the result: any nonzero target mirrors every monitor Mutter reported,
    // and 0 restores side by side. Without a state read yet, nothing is sent.
    Q_UNUSED(displays)
    if (!m_hasState)
        return false;
    QList<LogicalMonitorConfig> configs;
    if (target) {
        const auto mirrored = mirroredConfig(m_state);
        if (!mirrored) {
            qCWarning(lcDBus, "The displays share no mode of one size; they cannot show the same picture");
            return false;
        }
        configs = *mirrored;
    } else {
        configs = sideBySideConfig(m_state);
    }
    QList<WireLogicalMonitorConfig> wire;
    for (const LogicalMonitorConfig& config : std::as_const(configs)) {
        WireLogicalMonitorConfig logical{config.x, config.y, config.scale, config.transform, config.primary, {}};
        for (const auto& [connector, modeId] : config.monitors)
            logical.monitors.append({connector, modeId, {}});
        wire.append(logical);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ApplyMonitorsConfig"));
    // The serial of the state the configuration was built from goes back with it, together with
    // method kTemporary and an empty options map.
    call << m_state.serial << kTemporary << QVariant::fromValue(wire) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            qCWarning(lcDBus, "Mutter refused the display arrangement: %s", qPrintable(reply.error().message()));
    });
    // true means only that the request was sent; a refusal by Mutter shows up only in the log.
    return true;
}
