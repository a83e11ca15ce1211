/*
 * Implements the BLE central role over BlueZ's D-Bus API. It follows the owner of org.bluez
 * through a name-owner watcher, reads the whole object tree with GetManagedObjects, and keeps that
 * tree current from the InterfacesAdded, InterfacesRemoved and PropertiesChanged signals of the
 * followed owner only. Adapter state, discovery reports, names, RSSI and GATT service and
 * characteristic lists are all answered from the cached tree. Connections are Link records keyed
 * by peripheral UUID, each holding an attempt number and its own timer. Answers that arrive
 * through call are dropped once the generation moves on, and scan and connection callbacks also
 * compare a scan run or attempt number.
 */
#include "platform/linux/bluez/BluezCentral.h"

#include "core/LogCategories.h"
#include "platform/linux/bluez/BluezAddress.h"
#include "platform/linux/dbus/DBusNameOwner.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// The well-known bus name, used for signal subscriptions; method calls go to the unique owner
// instead (see call).
const QString kBluez = QStringLiteral("org.bluez");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kGattService = QStringLiteral("org.bluez.GattService1");
const QString kGattCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");

// Device1 properties that change when an advertisement is received.
const QStringList kAdvertisementProperties = {QStringLiteral("RSSI"),
                                              QStringLiteral("Name"),
                                              QStringLiteral("Alias"),
                                              QStringLiteral("UUIDs"),
                                              QStringLiteral("ManufacturerData"),
                                              QStringLiteral("ServiceData")};

QString errorText(const QDBusMessage& reply)
{
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

// A property map may arrive already demarshalled or still as a QDBusArgument; either way it
// becomes a QVariantMap.
QVariantMap toVariantMap(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap();
    return qdbus_cast<QVariantMap>(value);
}

// An a{sa{sv}}: interface name → properties.
QHash<QString, QVariantMap> readInterfaces(const QDBusArgument& argument)
{
    QHash<QString, QVariantMap> interfaces;
    // Walks the outer map entry by entry; each entry's a{sv} streams straight into a QVariantMap,
    // and a repeated interface name keeps the last one.
    argument.beginMap();
    while (!argument.atEnd()) {
        QString name;
        QVariantMap properties;
        argument.beginMapEntry();
        argument >> name >> properties;
        argument.endMapEntry();
        interfaces.insert(name, properties);
    }
    argument.endMap();
    return interfaces;
}

QHash<QString, QVariantMap> toInterfaces(const QVariant& value)
{
    // Anything other than a still-marshalled argument yields no interfaces, so a malformed signal
    // adds nothing.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return {};
    return readInterfaces(value.value<QDBusArgument>());
}

QString pathOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // Falls back to the string form when the path arrived as plain text.
    return value.toString();
}

QUuid uuidOf(const QVariantMap& properties)
{
    // A missing or malformed UUID property gives a null QUuid.
    return QUuid::fromString(properties.value(QStringLiteral("UUID")).toString());
}

bool matches(const QUuid& uuid, const QList<QUuid>& wanted)
{
    // An empty filter matches every UUID, e.g. discoverServices with no UUIDs lists all services
    // of the device.
    return wanted.isEmpty() || wanted.contains(uuid);
}

} // namespace

BluezCentral::BluezCentral(const QDBusConnection& bus, QObject* parent) : BluezCentral(bus, Timeouts{}, parent) {}

BluezCentral::BluezCentral(const QDBusConnection& bus, const Timeouts& timeouts, QObject* parent)
    : BleCentral(parent), m_bus(bus), m_timeouts(timeouts)
{
    // Registered so that these types can travel in queued signals and QVariants.
    qRegisterMetaType<BleCentralState>();
    qRegisterMetaType<BleError>();
    qRegisterMetaType<BleService>();
    qRegisterMetaType<BleCharacteristic>();

    // Retries GetManagedObjects once after each failed read, rereadMs later.
    m_rereadTimer = new QTimer(this);
    m_rereadTimer->setSingleShot(true);
    connect(m_rereadTimer, &QTimer::timeout, this, &BluezCentral::readObjects);

    // The sender is checked again in each slot against the owner we follow ourselves.
    m_bus.connect(kBluez, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"), this,
                  SLOT(onInterfacesAdded(QDBusMessage)));
    m_bus.connect(kBluez, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(onInterfacesRemoved(QDBusMessage)));
    // Subscribed for every object path, since adapters, devices and characteristics each signal
    // changes on their own paths.
    m_bus.connect(kBluez, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));

    // Device1's Disconnected signal carries the reason, which onDeviceDisconnected stores until
    // Connected=false arrives.
    m_bus.connect(kBluez, QString(), kDevice, QStringLiteral("Disconnected"), this,
                  SLOT(onDeviceDisconnected(QDBusMessage)));

    // Its ownerChanged signal is what starts each read of the tree.
    m_bluez = new DBusNameOwner(m_bus, kBluez, m_timeouts.callMs, this);
    connect(m_bluez, &DBusNameOwner::ownerChanged, this, &BluezCentral::onOwnerChanged);
}

// Undoes exactly the four subscriptions made in the constructor, with the same arguments.
BluezCentral::~BluezCentral()
{
    m_bus.disconnect(kBluez, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"), this,
                     SLOT(onInterfacesAdded(QDBusMessage)));
    m_bus.disconnect(kBluez, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                     SLOT(onInterfacesRemoved(QDBusMessage)));
    m_bus.disconnect(kBluez, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.disconnect(kBluez, QString(), kDevice, QStringLiteral("Disconnected"), this,
                     SLOT(onDeviceDisconnected(QDBusMessage)));
}

// ---- bluetoothd on the bus ----

void BluezCentral::onOwnerChanged(const QString& owner)
{
    if (!m_owner.isEmpty()) {
        // The old bluetoothd is gone, with its objects and our connections through it.
        ++m_generation;
        m_objects.clear();
        m_objectsRead = false;
        m_adapterPath.clear();
        m_rereadTimer->stop();
        m_owner.clear();
        // setState also stops any scan, since Unsupported is not PoweredOn; links are dropped only
        // after the state change.
        setState(BleCentralState::Unsupported);
        dropAllLinks(BleError::serviceGone);
    }
    m_owner = owner;
    // An empty owner means bluetoothd left the bus with no successor; reportCause can then emit
    // serviceNotRunning even when the state itself did not change.
    if (m_owner.isEmpty()) {
        setState(BleCentralState::Unsupported);
        reportCause();
        return;
    }
    // A new bluetoothd: read everything again; the state is reported once it is known.
    ++m_generation;
    // The generation was just raised, so anything queued while no owner was known is dropped, and
    // only this read's answer counts.
    readObjects();
}

void BluezCentral::readObjects()
{
    // Nothing is read without an owner; the reread timer can still fire after the daemon has left.
    if (m_owner.isEmpty())
        return;
    call(QStringLiteral("/"), kObjectManager, QStringLiteral("GetManagedObjects"), {}, m_timeouts.callMs,
         [this](const QDBusMessage& reply) {
             // A failed or empty reply schedules one retry through the reread timer, and that
             // retry is itself guarded by m_owner.
             if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                 qCWarning(lcBluez) << "reading BlueZ objects failed:" << reply.errorName() << reply.errorMessage();
                 m_rereadTimer->start(m_timeouts.rereadMs);
                 return;
             }
             // The answer holds everything signalled before it, so it replaces what we have.
             QHash<QString, Interfaces> objects;
             // The reply is a{oa{sa{sv}}}: each entry is an object path with its interfaces, read
             // with readInterfaces.
             const auto argument = reply.arguments().first().value<QDBusArgument>();
             argument.beginMap();
             while (!argument.atEnd()) {
                 QDBusObjectPath path;
                 argument.beginMapEntry();
                 argument >> path;
                 objects.insert(path.path(), readInterfaces(argument));
                 argument.endMapEntry();
             }
             argument.endMap();
             m_objects = objects;
             m_objectsRead = true;
             // The state is computed only once the tree is read; reportCause then emits again if
             // only the unavailable cause changed.
             updateState();
             reportCause();
         });
}

void BluezCentral::updateState()
{
    QStringList adapters;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (it->contains(kAdapter))
            adapters << it.key();
    }
    // Sorting makes the choice stable, e.g. /org/bluez/hci0 is taken before /org/bluez/hci1 when
    // both are powered or neither is.
    std::sort(adapters.begin(), adapters.end());
    // The first powered adapter, else the first one.
    m_adapterPath = adapters.isEmpty() ? QString() : adapters.first();
    for (const QString& path : std::as_const(adapters)) {
        if (properties(path, kAdapter).value(QStringLiteral("Powered")).toBool()) {
            m_adapterPath = path;
            break;
        }
    }
    // No adapter gives Unsupported; otherwise the chosen adapter's Powered decides between
    // PoweredOn and PoweredOff.
    if (m_adapterPath.isEmpty())
        setState(BleCentralState::Unsupported);
    else if (properties(m_adapterPath, kAdapter).value(QStringLiteral("Powered")).toBool())
        setState(BleCentralState::PoweredOn);
    else
        setState(BleCentralState::PoweredOff);
}

void BluezCentral::setState(BleCentralState state)
{
    // Only a real change emits; reportCause covers the case where just the cause changes.
    if (state == m_state)
        return;
    m_state = state;
    if (m_state != BleCentralState::PoweredOn) {
        // A scan does not survive the adapter going away or off.
        m_scanning = false;
        m_discoveryRequested = false;
        // Raising the scan run makes pending SetDiscoveryFilter, StartDiscovery and initial-report
        // callbacks of the old scan return early.
        ++m_scanRun;
        m_reported.clear();
    }
    // The cause is recorded with each emission, so reportCause emits only when the cause differs
    // from what listeners last saw.
    m_reportedCause = unavailableCause();
    Q_EMIT stateChanged(m_state);
}

BleUnavailableCause BluezCentral::unavailableCause() const
{
    // Once the owner lookup has answered and found no owner, the daemon is reported as not
    // running.
    if (m_bluez->isKnown() && m_owner.isEmpty())
        return BleUnavailableCause::serviceNotRunning;
    // Until the new bluetoothd's objects are read, a missing adapter is not known to be missing.
    if (m_state == BleCentralState::Unsupported && !m_objectsRead)
        return BleUnavailableCause::none;
    // Otherwise the base class decides from the state.
    return BleCentral::unavailableCause();
}

void BluezCentral::reportCause()
{
    // Compared with the cause sent with the last stateChanged; an equal cause emits nothing.
    if (unavailableCause() == m_reportedCause)
        return;
    m_reportedCause = unavailableCause();
    Q_EMIT stateChanged(m_state);
}

void BluezCentral::dropAllLinks(BleError reason)
{
    // All notification subscriptions are cleared together with the links.
    m_notifying.clear();
    // The links are moved out before any signal is emitted, so a slot that calls connectPeripheral
    // sees an empty map and starts a fresh link.
    const auto links = std::exchange(m_links, {});
    for (const auto& [peripheral, link] : links) {
        // A link that never reached Connected fails its connect; a connected or disconnecting one
        // reports a disconnection.
        if (link.phase == Link::Phase::Connecting || link.phase == Link::Phase::Failing)
            Q_EMIT peripheralConnectFailed(peripheral, reason);
        else
            Q_EMIT peripheralDisconnected(peripheral, reason);
    }
}

void BluezCentral::call(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments, int timeoutMs, std::function<void(const QDBusMessage&)> done)
{
    // The generation at call time travels with the callback; if the owner changes before the
    // answer arrives, done is never called.
    const quint64 generation = m_generation;
    // Without an owner, done still receives an error, but from the event loop, never inside the
    // caller's own request.
    if (m_owner.isEmpty()) {
        const QDBusMessage error = QDBusMessage::createError(
            QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("bluetoothd is not running"));
        later([this, generation, error, done] {
            if (generation == m_generation && done)
                done(error);
        });
        return;
    }
    // Addressed to the unique name, so that the answer comes from the bluetoothd we follow.
    QDBusMessage message = QDBusMessage::createMethodCall(m_owner, path, interface, method);
    message.setArguments(arguments);
    // The watcher is parented to this object and deletes itself after the answer.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, done] {
        watcher->deleteLater();
        // done may be null, as in giveUpConnecting; the answer is then dropped.
        if (generation == m_generation && done)
            done(watcher->reply());
    });
}

void BluezCentral::later(std::function<void()> work)
{
    // Queued on this object, so the work runs after the current call returns, and not at all if
    // this object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// ---- signals of bluetoothd ----

void BluezCentral::onInterfacesAdded(const QDBusMessage& message)
{
    // Signals from any sender other than the followed owner, or with the wrong number of
    // arguments, are ignored.
    if (!m_bluez->isFromOwner(message.service()) || message.arguments().size() != 2)
        return;
    const QString path = pathOf(message.arguments().at(0));
    const Interfaces added = toInterfaces(message.arguments().at(1));
    // A new path creates its object entry; interfaces that already exist are replaced by the added
    // ones.
    Interfaces& interfaces = m_objects[path];
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        interfaces.insert(it.key(), it.value());
    // A new adapter can change which adapter is in use, and with it the state.
    if (added.contains(kAdapter))
        updateState();
    // A new device may complete a pending link, and for a running scan it counts as heard just
    // now.
    if (added.contains(kDevice)) {
        onDeviceChanged(path, added.value(kDevice));
        reportIfDiscovered(path, true);
    }
}

void BluezCentral::onInterfacesRemoved(const QDBusMessage& message)
{
    if (!m_bluez->isFromOwner(message.service()) || message.arguments().size() != 2)
        return;
    const QString path = pathOf(message.arguments().at(0));
    const QStringList removed = message.arguments().at(1).toStringList();
    // An unknown path has nothing to remove; an object goes away once its last interface does.
    auto object = m_objects.find(path);
    if (object == m_objects.end())
        return;
    for (const QString& interface : removed)
        object->remove(interface);
    if (object->isEmpty())
        m_objects.erase(object);
    // Any notification on the path stops, whichever interfaces went.
    m_notifying.remove(path);
    if (removed.contains(kDevice)) {
        m_reported.remove(path);
        // peripheralAt finds the link by its stored path, because the device's properties are
        // already gone from the tree at this point.
        const QUuid peripheral = peripheralAt(path);
        if (const Link* link = linkFor(peripheral)) {
            // A device vanishing mid-connect fails as unknownDevice, a connected or disconnecting
            // link ends without an error, and a Failing link is left to its timer.
            if (link->phase == Link::Phase::Connecting)
                connectFailed(peripheral, BleError::unknownDevice);
            else if (link->phase != Link::Phase::Failing)
                linkEnded(peripheral, BleError::none);
        }
    }
    if (removed.contains(kAdapter))
        updateState();
}

void BluezCentral::onDeviceDisconnected(const QDBusMessage& message)
{
    if (!m_bluez->isFromOwner(message.service()) || message.arguments().isEmpty())
        return;
    // The path is the device object; the first argument is a reason name such as
    // org.bluez.Reason.Timeout.
    const QString path = message.path();
    const QString reason = message.arguments().at(0).toString();
    qCInfo(lcBluez) << "device" << path << "disconnected:" << reason;
    // Only for a link of ours; the Connected=false that follows reports it.
    if (linkFor(peripheralAt(path)))
        m_disconnectReasons.insert(path, disconnectError(reason));
}

void BluezCentral::onPropertiesChanged(const QDBusMessage& message)
{
    if (!m_bluez->isFromOwner(message.service()) || message.arguments().size() != 3)
        return;
    const QString path = message.path();
    const QString interface = message.arguments().at(0).toString();
    const QVariantMap changed = toVariantMap(message.arguments().at(1));
    const QStringList invalidated = message.arguments().at(2).toStringList();

    auto object = m_objects.find(path);
    if (object == m_objects.end() || !object->contains(interface))
        return; // not an object we know (yet); the next read of the tree brings it
    // Changed values overwrite and invalidated names are dropped, so later reads see the merged
    // map.
    QVariantMap& properties = (*object)[interface];
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        properties.insert(it.key(), it.value());
    for (const QString& name : invalidated)
        properties.remove(name);

    // An adapter change, such as Powered, recomputes the state.
    if (interface == kAdapter) {
        updateState();
    } else if (interface == kDevice) {
        // Connection properties are handled first; then any advertisement property counts the
        // device as heard now.
        onDeviceChanged(path, changed);
        const bool advertised = std::any_of(kAdvertisementProperties.cbegin(), kAdvertisementProperties.cend(),
                                            [&](const QString& name) { return changed.contains(name); });
        if (advertised)
            reportIfDiscovered(path, true);
    } else if (interface == kGattCharacteristic && changed.contains(QStringLiteral("Value"))) {
        // Every change of Value is one notification, also when it repeats the last one.
        const auto subscriber = m_notifying.constFind(path);
        // Only characteristics subscribed through setNotifyValue are reported, and only while
        // their link is Connected.
        if (subscriber == m_notifying.cend())
            return;
        const Link* link = linkFor(subscriber->first);
        if (link && link->phase == Link::Phase::Connected)
            Q_EMIT valueUpdated(subscriber->first, subscriber->second,
                                changed.value(QStringLiteral("Value")).toByteArray(), BleError::none);
    }
}

// ---- scanning ----

void BluezCentral::scanForPeripherals(const QUuid& serviceUuid)
{
    // A scan requested while not powered on is dropped, not queued.
    if (m_state != BleCentralState::PoweredOn) {
        qCInfo(lcBluez) << "scan ignored: Bluetooth is not powered on";
        return;
    }
    // A new scan replaces the old service filter and forgets which devices were already reported.
    m_scanService = serviceUuid;
    m_reported.clear();
    m_scanning = true;
    ++m_scanRun;
    startDiscovery();
    // Devices that BlueZ has seen advertising lately count as discovered at once.
    const quint64 run = m_scanRun;
    later([this, run] {
        // Skipped if the scan was stopped or restarted before the event loop got here.
        if (!m_scanning || run != m_scanRun)
            return;
        // Every known object is tried: non-devices fail the address check in reportIfDiscovered,
        // and old devices without an RSSI are skipped.
        const QStringList paths = m_objects.keys();
        for (const QString& path : paths)
            reportIfDiscovered(path, false);
    });
}

void BluezCentral::startDiscovery()
{
    // The scan run and adapter are captured, so the chain of two calls stays tied to this scan and
    // this adapter even if either changes meanwhile.
    const quint64 run = m_scanRun;
    const QString adapter = m_adapterPath;
    QVariantMap filter;
    filter.insert(QStringLiteral("UUIDs"), QStringList{m_scanService.toString(QUuid::WithoutBraces)});
    filter.insert(QStringLiteral("Transport"), QStringLiteral("le"));
    call(adapter, kAdapter, QStringLiteral("SetDiscoveryFilter"), {filter}, m_timeouts.callMs,
         [this, run, adapter](const QDBusMessage& reply) {
             // A failed filter is only logged; discovery still starts, just without the filter.
             if (reply.type() == QDBusMessage::ErrorMessage)
                 qCWarning(lcBluez) << "SetDiscoveryFilter failed:" << errorText(reply);
             if (!m_scanning || run != m_scanRun)
                 return;
             // Set before StartDiscovery is sent, so stopScan sends StopDiscovery even while the
             // start is still pending.
             m_discoveryRequested = true;
             call(adapter, kAdapter, QStringLiteral("StartDiscovery"), {}, m_timeouts.callMs,
                  [this, run](const QDBusMessage& startReply) {
                      // Success and InProgress (discovery already running) both count as scanning.
                      if (startReply.type() != QDBusMessage::ErrorMessage ||
                          startReply.errorName() == QStringLiteral("org.bluez.Error.InProgress"))
                          return;
                      qCWarning(lcBluez) << "StartDiscovery failed:" << errorText(startReply);
                      // Not scanning after all, so that the next attempt starts a scan again.
                      if (run == m_scanRun)
                          m_scanning = false;
                  });
         });
}

void BluezCentral::stopScan()
{
    if (!m_scanning)
        return;
    m_scanning = false;
    ++m_scanRun;
    m_reported.clear();
    // A scan stopped before its filter was set never started discovering.
    if (!std::exchange(m_discoveryRequested, false))
        return;
    // StopDiscovery errors are only logged, since the scan has already ended on our side.
    call(m_adapterPath, kAdapter, QStringLiteral("StopDiscovery"), {}, m_timeouts.callMs,
         [](const QDBusMessage& reply) {
             if (reply.type() == QDBusMessage::ErrorMessage)
                 qCInfo(lcBluez) << "StopDiscovery failed:" << errorText(reply);
         });
}

void BluezCentral::reportIfDiscovered(const QString& devicePath, bool seenNow)
{
    if (!m_scanning)
        return;
    const QVariantMap device = properties(devicePath, kDevice);
    const QString address = device.value(QStringLiteral("Address")).toString();
    // Objects without a valid Address, such as adapters and GATT objects, give a null identifier
    // and are skipped.
    const QUuid peripheral = BluezAddress::identifierFor(address);
    if (peripheral.isNull())
        return;
    // A device object left from earlier is only news once BlueZ hears it again (it then has an RSSI).
    if (!seenNow && !device.contains(QStringLiteral("RSSI")))
        return;
    const QString name = device.value(QStringLiteral("Name")).toString();
    QString alias = device.value(QStringLiteral("Alias")).toString();
    // An alias that merely spells the address (AA-BB-CC-DD-EE-FF) is not a name, so it is reported
    // as empty.
    if (BluezAddress::isAddressAlias(alias, address))
        alias.clear();
    // One report per device and scan, and again when its names change.
    const QPair<QString, QString> names(name, alias);
    const auto reported = m_reported.constFind(devicePath);
    // E.g. a device first seen without a name and later with Name "Sensor" is reported twice,
    // while a repeat of the same pair is not.
    if (reported != m_reported.cend() && *reported == names)
        return;
    m_reported.insert(devicePath, names);
    // Empty names are sent as null QStrings.
    Q_EMIT peripheralDiscovered(peripheral, name.isEmpty() ? QString() : name, alias.isEmpty() ? QString() : alias);
}

// ---- peripherals ----

QList<QUuid> BluezCentral::retrievePeripherals(const QList<QUuid>& identifiers) const
{
    // Duplicates are collapsed and identifiers with no device object in the tree are left out; the
    // input order is kept.
    QList<QUuid> known;
    for (const QUuid& identifier : identifiers) {
        if (!known.contains(identifier) && !devicePathFor(identifier).isEmpty())
            known << identifier;
    }
    return known;
}

BlePeripheralState BluezCentral::peripheralState(const QUuid& peripheral) const
{
    const Link* link = linkFor(peripheral);
    if (!link)
        return BlePeripheralState::Disconnected;
    // Failing counts as Connecting because its failure is not reported until the timer fires.
    switch (link->phase) {
    case Link::Phase::Connecting:
    case Link::Phase::Failing:
        return BlePeripheralState::Connecting;
    case Link::Phase::Connected:
        return BlePeripheralState::Connected;
    case Link::Phase::Disconnecting:
        return BlePeripheralState::Disconnecting;
    }
    // Reached only for a phase value outside the four handled above.
    return BlePeripheralState::Disconnected;
}

QString BluezCentral::peripheralName(const QUuid& peripheral) const
{
    // The advertised name only: an alias may be one BlueZ made up from the address.
    const QString name = properties(devicePathFor(peripheral), kDevice).value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? QString() : name;
}

QString BluezCentral::peripheralAddress(const QUuid& peripheral) const
{
    // A UUID that does not encode an address gives an empty string.
    return BluezAddress::addressOf(peripheral).value_or(QString());
}

std::optional<int> BluezCentral::peripheralRssi(const QUuid& peripheral) const
{
    const QVariant rssi = properties(devicePathFor(peripheral), kDevice).value(QStringLiteral("RSSI"));
    // No RSSI property means BlueZ is not hearing the device at present.
    return rssi.isValid() ? std::optional<int>(rssi.toInt()) : std::nullopt;
}

void BluezCentral::connectPeripheral(const QUuid& peripheral)
{
    // A Disconnecting link is replaced by a new attempt; the pending Disconnect answer then fails
    // the attempt check and is ignored.
    if (Link* link = linkFor(peripheral); link && link->phase != Link::Phase::Disconnecting)
        return; // already connecting or connected

    Link link;
    // Attempt numbers are unique per central, so the timer and reply callbacks of an earlier
    // attempt on the same peripheral recognise themselves as stale.
    link.attempt = ++m_nextAttempt;
    link.devicePath = devicePathFor(peripheral);
    // The request time lets connectFailed hold a failure back until minConnectFailureMs have
    // passed since the request.
    link.requested.start();
    // Each link owns its timer, which serves both as the connect time-out and as the delivery of a
    // delayed failure.
    link.timer = std::make_unique<QTimer>();
    link.timer->setSingleShot(true);
    link.timer->setTimerType(Qt::PreciseTimer);
    const quint64 attempt = link.attempt;
    connect(link.timer.get(), &QTimer::timeout, this, [this, peripheral, attempt] {
        Link* current = linkFor(peripheral);
        if (!current || current->attempt != attempt)
            return;
        // A Failing link is removed before it reports, so slots already see the peripheral as
        // Disconnected.
        if (current->phase == Link::Phase::Failing) {
            const BleError error = current->failure;
            m_links.erase(peripheral);
            Q_EMIT peripheralConnectFailed(peripheral, error);
            return;
        }
        // Still Connecting when the time-out fires: BlueZ is told to stop and the connect fails
        // with timedOut.
        if (current->phase == Link::Phase::Connecting)
            giveUpConnecting(peripheral);
    });
    const QString devicePath = link.devicePath;
    // The link is stored before the checks below, so even immediate failures go through the timer
    // and are reported later.
    m_links[peripheral] = std::move(link);

    if (m_state != BleCentralState::PoweredOn) {
        // Goes through the timer like any failure; e.g. if minConnectFailureMs were 500,
        // notPowered would be reported 500 ms after the request.
        connectFailed(peripheral, BleError::notPowered);
        return;
    }
    if (devicePath.isEmpty()) {
        connectFailed(peripheral, BleError::unknownDevice);
        return;
    }
    // The stored link is used here because the local one has been moved from.
    m_links[peripheral].timer->start(m_timeouts.connectMs);
    // The bound is the timer's; the call's own time-out only backs it up.
    call(devicePath, kDevice, QStringLiteral("Connect"), {}, m_timeouts.connectMs + m_timeouts.callMs,
         [this, peripheral, attempt](const QDBusMessage& reply) {
             Link* current = linkFor(peripheral);
             if (!current || current->attempt != attempt || current->phase != Link::Phase::Connecting)
                 return;
             // NoReply means the call's own time-out ran out first, and it is treated like the
             // timer's.
             if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
                 giveUpConnecting(peripheral);
                 return;
             }
             // AlreadyConnected counts as success; checkResolved still waits for ServicesResolved.
             if (reply.type() == QDBusMessage::ErrorMessage &&
                 reply.errorName() != QStringLiteral("org.bluez.Error.AlreadyConnected")) {
                 // The caller gets a code; BlueZ's own words go to the log.
                 qCInfo(lcBluez) << "Connect failed:" << errorText(reply);
                 connectFailed(peripheral, connectError(reply.errorName(), reply.errorMessage()));
                 return;
             }
             // From now on a Connected=false is a real failure, not one of BlueZ's retries.
             current->connectReplied = true;
             // Succeeds at once if the tree already shows Connected and ServicesResolved;
             // otherwise onDeviceChanged checks again as those properties arrive.
             checkResolved(peripheral);
         });
}

BleError BluezCentral::connectError(const QString& errorName, const QString& errorMessage)
{
    const QString bluez = QStringLiteral("org.bluez.Error.");
    // NotReady maps to notPowered, DoesNotExist to unknownDevice, the authentication and
    // permission errors to refused, and any other error except Failed to failed; Failed is refined
    // from its message below.
    if (errorName == bluez + QStringLiteral("NotReady"))
        return BleError::notPowered;
    if (errorName == bluez + QStringLiteral("DoesNotExist"))
        return BleError::unknownDevice;
    if (errorName == bluez + QStringLiteral("AuthenticationRejected") ||
        errorName == bluez + QStringLiteral("AuthenticationFailed") ||
        errorName == bluez + QStringLiteral("NotPermitted"))
        return BleError::refused;
    if (errorName != bluez + QStringLiteral("Failed"))
        return BleError::failed;
    // BlueZ names the cause in the message: "le-connection-…"/"br-connection-…" since 5.66, words before.
    const QString message = errorMessage.toLower();
    // The checks run in this order; e.g. "Host is down" gives linkLost, and a message matching
    // none of them gives failed.
    if (message.contains(QStringLiteral("not-powered")))
        return BleError::notPowered;
    if (message.contains(QStringLiteral("refused")))
        return BleError::refused;
    if (message.contains(QStringLiteral("timeout")))
        return BleError::timedOut;
    if (message.contains(QStringLiteral("unreachable")) || message.contains(QStringLiteral("host is down")))
        return BleError::linkLost;
    return BleError::failed;
}

BleError BluezCentral::disconnectError(const QString& reason)
{
    // A link supervision time-out: the device went out of range or stopped answering.
    if (reason == QStringLiteral("org.bluez.Reason.Timeout"))
        return BleError::linkLost;
    if (reason == QStringLiteral("org.bluez.Reason.Authentication"))
        return BleError::refused;
    // Remote, Local, Suspend, Unknown: nothing more specific than "the device ended it".
    return BleError::none;
}

void BluezCentral::giveUpConnecting(const QUuid& peripheral)
{
    // BlueZ may still be trying: ask it to stop, then report the failure.
    call(linkFor(peripheral)->devicePath, kDevice, QStringLiteral("Disconnect"), {}, m_timeouts.callMs, nullptr);
    // The failure still waits out minConnectFailureMs through connectFailed.
    connectFailed(peripheral, BleError::timedOut);
}

void BluezCentral::cancelPeripheralConnection(const QUuid& peripheral)
{
    Link* link = linkFor(peripheral);
    // No link, or one already disconnecting, leaves nothing to cancel.
    if (!link || link->phase == Link::Phase::Disconnecting)
        return;
    link->phase = Link::Phase::Disconnecting;
    // Stopping the timer keeps a pending connect time-out or delayed failure of this attempt from
    // firing.
    link->timer->stop();
    const quint64 attempt = link->attempt;
    // The disconnection is reported when BlueZ says Connected=false or answers, whichever comes first.
    call(link->devicePath, kDevice, QStringLiteral("Disconnect"), {}, m_timeouts.callMs,
         [this, peripheral, attempt](const QDBusMessage& reply) {
             const Link* current = linkFor(peripheral);
             if (!current || current->attempt != attempt || current->phase != Link::Phase::Disconnecting)
                 return;
             if (reply.type() == QDBusMessage::ErrorMessage)
                 qCInfo(lcBluez) << "Disconnect failed:" << errorText(reply);
             // The link ends without an error even when Disconnect failed.
             linkEnded(peripheral, BleError::none);
         });
}

void BluezCentral::onDeviceChanged(const QString& path, const QVariantMap& changed)
{
    const QUuid peripheral = peripheralAt(path);
    Link* link = linkFor(peripheral);
    if (!link)
        return;
    // A link whose device path was not known takes this one.
    if (link->devicePath.isEmpty())
        link->devicePath = path;
    const auto connected = changed.constFind(QStringLiteral("Connected"));
    if (connected != changed.cend() && !connected->toBool()) {
        switch (link->phase) {
        case Link::Phase::Connecting:
            // Before the answer to Connect a drop is part of BlueZ's own retrying; its answer tells.
            if (link->connectReplied)
                connectFailed(peripheral, BleError::linkLost);
            return;
        case Link::Phase::Connected: {
            // BlueZ's reason when it gave one; a link that ends with the adapter off ends because of it.
            // (BlueZ 5.64 and later say "on-disabling" while the adapter powers off, before the links drop.)
            BleError reason = m_disconnectReasons.take(path);
            const QVariantMap adapter = properties(m_adapterPath, kAdapter);
            // E.g. a drop with reason Remote while PowerState is on-disabling is reported as
            // notPowered.
            if (m_state != BleCentralState::PoweredOn || !adapter.value(QStringLiteral("Powered")).toBool() ||
                adapter.value(QStringLiteral("PowerState")).toString() == QStringLiteral("on-disabling"))
                reason = BleError::notPowered;
            linkEnded(peripheral, reason);
            return;
        }
        // An expected end: any stored reason is discarded and no error is reported.
        case Link::Phase::Disconnecting:
            m_disconnectReasons.remove(path);
            linkEnded(peripheral, BleError::none);
            return;
        // A Failing link waits for its timer, and a drop changes nothing.
        case Link::Phase::Failing:
            return;
        }
    }
    // Connected=true or ServicesResolved may complete a Connecting link.
    if (changed.contains(QStringLiteral("ServicesResolved")) || changed.contains(QStringLiteral("Connected")))
        checkResolved(peripheral);
}

void BluezCentral::checkResolved(const QUuid& peripheral)
{
    const Link* link = linkFor(peripheral);
    if (!link || link->phase != Link::Phase::Connecting)
        return;
    const QVariantMap device = properties(link->devicePath, kDevice);
    // Success needs both Connected and ServicesResolved to be true in the cached tree.
    if (device.value(QStringLiteral("Connected")).toBool() && device.value(QStringLiteral("ServicesResolved")).toBool())
        connectSucceeded(peripheral);
}

void BluezCentral::connectSucceeded(const QUuid& peripheral)
{
    Link* link = linkFor(peripheral);
    // Stopping the timer cancels the connect time-out.
    link->timer->stop();
    link->phase = Link::Phase::Connected;
    Q_EMIT peripheralConnected(peripheral);
}

void BluezCentral::connectFailed(const QUuid& peripheral, BleError error)
{
    Link* link = linkFor(peripheral);
    // The failure is held until minConnectFailureMs after the request; e.g. with a minimum of 500,
    // a failure 120 ms in waits 380 ms more, and once past the minimum the wait is 0.
    const qint64 wait = m_timeouts.minConnectFailureMs - link->requested.elapsed();
    link->phase = Link::Phase::Failing;
    link->failure = error;
    // Reported from the timer, also when no wait is left, so that callers never see it inside their request.
    link->timer->start(int(std::max<qint64>(0, wait)));
}

void BluezCentral::linkEnded(const QUuid& peripheral, BleError error)
{
    const auto link = m_links.find(peripheral);
    if (link == m_links.end())
        return;
    // The peripheral's subscriptions go with its link.
    for (auto it = m_notifying.begin(); it != m_notifying.end();) {
        if (it->first == peripheral)
            it = m_notifying.erase(it);
        else
            ++it;
    }
    // Erased before emitting, so slots see the peripheral Disconnected and may reconnect at once.
    m_links.erase(link);
    Q_EMIT peripheralDisconnected(peripheral, error);
}

BluezCentral::Link* BluezCentral::linkFor(const QUuid& peripheral)
{
    const auto it = m_links.find(peripheral);
    return it == m_links.end() ? nullptr : &it->second;
}

const BluezCentral::Link* BluezCentral::linkFor(const QUuid& peripheral) const
{
    const auto it = m_links.find(peripheral);
    return it == m_links.end() ? nullptr : &it->second;
}

QUuid BluezCentral::peripheralAt(const QString& devicePath) const
{
    // A link's stored path wins, and still matches after the device's properties have left the
    // tree.
    for (const auto& [peripheral, link] : m_links) {
        if (link.devicePath == devicePath)
            return peripheral;
    }
    // Otherwise the identifier comes from the device's Address; paths that are not devices give a
    // null UUID.
    return BluezAddress::identifierFor(properties(devicePath, kDevice).value(QStringLiteral("Address")).toString());
}

// ---- GATT ----

void BluezCentral::discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids)
{
    // Answered from the cached tree in a later turn of the event loop, so the signal never arrives
    // inside the request.
    later([this, peripheral, serviceUuids] {
        const QString device = connectedDevicePath(peripheral);
        if (device.isEmpty()) {
            Q_EMIT servicesDiscovered(peripheral, {}, BleError::notConnected);
            return;
        }
        QList<BleService> services;
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            const QVariantMap service = it->value(kGattService);
            // Keeps only the services whose Device property points at this device.
            if (!it->contains(kGattService) || pathOf(service.value(QStringLiteral("Device"))) != device)
                continue;
            if (matches(uuidOf(service), serviceUuids))
                services.append(BleService{it.key(), uuidOf(service)});
        }
        // Sorted by object path string, so the order is stable from one discovery to the next.
        std::sort(services.begin(), services.end(),
                  [](const BleService& a, const BleService& b) { return a.handle < b.handle; });
        Q_EMIT servicesDiscovered(peripheral, services, BleError::none);
    });
}

void BluezCentral::discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                           const QList<QUuid>& characteristicUuids)
{
    later([this, peripheral, service, characteristicUuids] {
        if (connectedDevicePath(peripheral).isEmpty()) {
            Q_EMIT characteristicsDiscovered(peripheral, service, {}, BleError::notConnected);
            return;
        }
        QList<BleCharacteristic> characteristics;
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
            const QVariantMap characteristic = it->value(kGattCharacteristic);
            // Keeps only the characteristics whose Service property is this service's path, its
            // handle.
            if (!it->contains(kGattCharacteristic) ||
                pathOf(characteristic.value(QStringLiteral("Service"))) != service.handle)
                continue;
            if (matches(uuidOf(characteristic), characteristicUuids))
                characteristics.append(BleCharacteristic{it.key(), uuidOf(characteristic)});
        }
        std::sort(characteristics.begin(), characteristics.end(),
                  [](const BleCharacteristic& a, const BleCharacteristic& b) { return a.handle < b.handle; });
        Q_EMIT characteristicsDiscovered(peripheral, service, characteristics, BleError::none);
    });
}

void BluezCentral::setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled)
{
    // Ignored unless the link is Connected, and no error is reported.
    if (connectedDevicePath(peripheral).isEmpty())
        return;
    // The subscription is recorded before the call, so a Value change that arrives before the
    // answer is delivered; a failed StartNotify removes it again.
    if (enabled)
        m_notifying.insert(characteristic.handle, qMakePair(peripheral, characteristic));
    else
        m_notifying.remove(characteristic.handle);
    const QString method = enabled ? QStringLiteral("StartNotify") : QStringLiteral("StopNotify");
    call(characteristic.handle, kGattCharacteristic, method, {}, m_timeouts.callMs,
         [this, method, path = characteristic.handle](const QDBusMessage& reply) {
             if (reply.type() != QDBusMessage::ErrorMessage)
                 return;
             qCWarning(lcBluez) << method << "failed:" << errorText(reply);
             // A failed StopNotify leaves the map as it is, already without the entry.
             if (method == QStringLiteral("StartNotify"))
                 m_notifying.remove(path);
         });
}

void BluezCentral::readRssi(const QUuid& peripheral)
{
    later([this, peripheral] {
        // BlueZ keeps an RSSI while it hears the device; a connected device often has none.
        const QString device = connectedDevicePath(peripheral);
        // An empty path makes properties return an empty map, so rssi is invalid; testing the path
        // first reports notConnected rather than noRssi.
        const QVariant rssi = properties(device, kDevice).value(QStringLiteral("RSSI"));
        if (device.isEmpty())
            Q_EMIT rssiRead(peripheral, 0, BleError::notConnected);
        else if (!rssi.isValid())
            Q_EMIT rssiRead(peripheral, 0, BleError::noRssi);
        else
            Q_EMIT rssiRead(peripheral, rssi.toInt(), BleError::none);
    });
}

// ---- the object tree ----

QVariantMap BluezCentral::properties(const QString& path, const QString& interface) const
{
    const auto object = m_objects.constFind(path);
    // An unknown path or interface gives an empty map.
    return object == m_objects.cend() ? QVariantMap() : object->value(interface);
}

QString BluezCentral::devicePathFor(const QUuid& peripheral) const
{
    // An identifier that does not encode an address has no device.
    const std::optional<QString> address = BluezAddress::addressOf(peripheral);
    if (!address)
        return {};
    // The device of the adapter in use first, else any adapter's.
    QString found;
    // Addresses compare without regard to letter case.
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        const auto device = it->constFind(kDevice);
        if (device == it->cend() ||
            device->value(QStringLiteral("Address")).toString().compare(*address, Qt::CaseInsensitive) != 0)
            continue;
        // The device under the adapter in use is returned at once; otherwise the smallest path
        // wins, e.g. hci1's device path when only hci1 and hci2 know the device.
        if (pathOf(device->value(QStringLiteral("Adapter"))) == m_adapterPath)
            return it.key();
        if (found.isEmpty() || it.key() < found)
            found = it.key();
    }
    return found;
}

QString BluezCentral::connectedDevicePath(const QUuid& peripheral) const
{
    const Link* link = linkFor(peripheral);
    // Only a Connected link yields its path; Connecting, Failing and Disconnecting links give an
    // empty string.
    return link && link->phase == Link::Phase::Connected ? link->devicePath : QString();
}
