/*
 * Publishes a tray icon as a StatusNotifierItem on a session bus connection of its own. It exports
 * the item at itemPath and a DBusMenuExporter at menuPath, claims a bus name unique to process and
 * instance, then registers that name with the watcher. Registration needs both the owned name and
 * a current watcher owner; whichever arrives last, the name reply or the owner change, triggers
 * it, and a new watcher owner triggers it again. Setters store the new state and signal the
 * adaptor only on change, while host calls come back as activate, secondaryActivate and
 * showContextMenu, which emit StatusItem's signals.
 */
#include "platform/linux/tray/StatusNotifierItem.h"

#include "core/LogCategories.h"
#include "platform/linux/dbus/DBusNameOwner.h"
#include "platform/linux/tray/DBusMenuExporter.h"
#include "platform/linux/tray/StatusNotifierItemAdaptor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMenu>

namespace {

// Hosts and the item meet at this well-known name and path, where RegisterStatusNotifierItem is
// called.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kCallTimeoutMs = 5000;
// RequestName: fail rather than wait in the queue when the name is taken; 1 in the reply is "primary owner".
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;

// The menu's entries and what each one asks for, in order.
enum class Command { open, usage, separator, quit };
// The order here fixes the exported ids: index i is item i+1, so open is 1, usage 2, the separator
// 3 and quit 4; the activation handler indexes this same array.
constexpr Command kCommands[] = {Command::open, Command::usage, Command::separator, Command::quit};

QString labelOf(Command command)
{
    switch (command) {
    case Command::open:
        return QStringLiteral("Rizovo 열기");
    case Command::usage:
        return QStringLiteral("사용량 보기");
    case Command::quit:
        return QStringLiteral("종료");
    // A separator gets an empty label; the exporter sends it as type "separator" instead.
    case Command::separator:
        break;
    }
    return {};
}

// Counts per process, so two items in one process get distinct names such as ...-1234-1 and
// ...-1234-2 for pid 1234.
int nextInstance()
{
    static int instances = 0;
    return ++instances;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QObject* parent) : StatusNotifierItem(nextInstance(), parent) {}

StatusNotifierItem::StatusNotifierItem(int instance, QObject* parent)
    : StatusItem(parent),
      m_serviceName(
          QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(instance)),
      m_connectionName(QStringLiteral("rizovo-status-notifier-item-%1").arg(instance)),
      // A connection of its own: closing it releases the name, which is how hosts learn that the item is gone.
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    registerStatusNotifierTypes();

    m_adaptor = new StatusNotifierItemAdaptor(*this);
    m_menuObject = new QObject(this);
    m_menuExporter = new DBusMenuExporter(m_menuObject, [this](int index) {
        // The exporter calls this only for a click on a non-separator entry in range, so index is
        // a valid position in kCommands.
        switch (kCommands[index]) {
        case Command::open:
            Q_EMIT openRequested();
            break;
        case Command::usage:
            Q_EMIT usageRequested();
            break;
        case Command::quit:
            Q_EMIT quitRequested();
            break;
        case Command::separator:
            break;
        }
    });
    QList<DBusMenuEntry> entries;
    for (const Command command : kCommands)
        entries.append(DBusMenuEntry{labelOf(command), command == Command::separator});
    // Done before export, so the LayoutUpdated this emits reaches no host; hosts read the layout
    // once they find the menu.
    m_menuExporter->setEntries(entries);
    // Gives the tooltip a title before any setToolTip, so hosts asking early still get one.
    m_toolTip.title = title();

    // On failure the item stays a local object: setters still keep state, but nothing is published
    // or registered.
    if (!m_bus.isConnected()) {
        qCWarning(lcTray) << "no session bus for the tray icon:" << m_bus.lastError().message();
        return;
    }
    // Both objects must export; if the item path fails the menu path is not tried, and no name is
    // requested.
    if (!m_bus.registerObject(itemPath(), this, QDBusConnection::ExportAdaptors) ||
        !m_bus.registerObject(menuPath(), m_menuObject, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcTray) << "could not export the tray icon on the session bus";
        return;
    }
    // The watcher tracker is created before the name request, so registerWithWatcher always finds
    // it.
    m_watcher = new DBusNameOwner(m_bus, kWatcherService, kCallTimeoutMs, this);
    connect(m_watcher, &DBusNameOwner::ownerChanged, this, [this](const QString& owner) {
        // An empty owner means nobody holds the watcher's name; clearing the record lets the next
        // owner get a fresh registration.
        if (owner.isEmpty()) {
            // The panel went away (or restarts): wait for the next watcher.
            if (!m_registeredWith.isEmpty())
                qCInfo(lcTray) << "the tray host's watcher left; waiting for the next one";
            m_registeredWith.clear();
            return;
        }
        registerWithWatcher();
    });
    requestName();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Objects are unregistered only on a live connection; disconnecting afterwards drops the bus
    // name.
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(menuPath());
        m_bus.unregisterObject(itemPath());
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString StatusNotifierItem::itemPath()
{
    return QStringLiteral("/StatusNotifierItem");
}

QString StatusNotifierItem::menuPath()
{
    return QStringLiteral("/MenuBar");
}

QString StatusNotifierItem::id() const
{
    const QString name = QCoreApplication::applicationName();
    // An application named "Foo" gives the id "foo"; with no name set, a fixed fallback is used.
    return name.isEmpty() ? QStringLiteral("rizovo") : name.toLower();
}

void StatusNotifierItem::requestName()
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // With the do-not-queue flag a name already owned elsewhere fails at once, and the item then
    // never registers.
    request << m_serviceName << kDoNotQueue;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, kCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        // The watcher is freed after this slot returns, not while its result is still being read.
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        if (reply.isError() || reply.value() != kPrimaryOwner) {
            qCWarning(lcTray) << "could not own" << m_serviceName << reply.error().message();
            return;
        }
        // Set before registering, because registerWithWatcher refuses to run without the owned
        // name.
        m_ownsName = true;
        registerWithWatcher();
    });
}

void StatusNotifierItem::registerWithWatcher()
{
    // Once per watcher: a host restart brings a new owner of the watcher's name, which needs telling again.
    const QString owner = m_watcher ? m_watcher->owner() : QString();
    // Skips when the name is not yet owned, no watcher exists, or this owner was already told.
    if (!m_ownsName || owner.isEmpty() || owner == m_registeredWith)
        return;
    // Recorded before the reply, so a repeated owner signal during the call does not register
    // twice.
    m_registeredWith = owner;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, owner] {
        pending->deleteLater();
        if (pending->isError()) {
            qCWarning(lcTray) << "the tray host's watcher refused the icon:" << pending->error().message();
            // Try again when the watcher's owner changes.
            if (m_registeredWith == owner)
                m_registeredWith.clear();
            return;
        }
        qCInfo(lcTray) << "tray icon registered as" << m_serviceName;
    });
}

void StatusNotifierItem::setSquareIcons(const QList<QImage>& icons)
{
    SniPixmapList pixmaps;
    pixmaps.reserve(icons.size());
    for (const QImage& icon : icons) {
        // Null images are dropped before comparing, so a list of only null images compares as
        // empty.
        if (!icon.isNull())
            pixmaps.append(sniPixmap(icon));
    }
    // Compared after conversion, so identical images arriving as new QImage objects send no
    // NewIcon.
    if (pixmaps == m_icons)
        return;
    m_icons = pixmaps;
    Q_EMIT m_adaptor->NewIcon();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    // Label and guide are sent together, so a change in either one re-emits both.
    Q_EMIT m_adaptor->XAyatanaNewLabel(m_label, m_labelGuide);
}

void StatusNotifierItem::setToolTip(const QString& title, const QStringList& lines)
{
    SniToolTip toolTip;
    toolTip.title = title;
    // The text is markup for the host; ours is plain.
    toolTip.text = sniMarkupText(lines.join(QLatin1Char('\n')));
    // Compared after markup conversion, so the same title and lines never signal twice.
    if (toolTip == m_toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT m_adaptor->NewToolTip();
}

void StatusNotifierItem::activate(const QPoint& at)
{
    // A null point, which includes a real click at (0, 0), falls back to the cursor position.
    Q_EMIT clicked(at.isNull() ? QCursor::pos() : at);
}

void StatusNotifierItem::secondaryActivate()
{
    // Secondary activation opens the usage view, the same as the menu's second entry.
    Q_EMIT usageRequested();
}

void StatusNotifierItem::showContextMenu(const QPoint& at)
{
    // For hosts that draw no menu of their own from the exported one.
    if (!m_contextMenu) {
        // Built on first use and kept in a unique_ptr without a parent, so it lives until the item
        // is destroyed.
        m_contextMenu = std::make_unique<QMenu>();
        connect(m_contextMenu->addAction(labelOf(Command::open)), &QAction::triggered, this,
                &StatusItem::openRequested);
        connect(m_contextMenu->addAction(labelOf(Command::usage)), &QAction::triggered, this,
                &StatusItem::usageRequested);
        m_contextMenu->addSeparator();
        connect(m_contextMenu->addAction(labelOf(Command::quit)), &QAction::triggered, this,
                &StatusItem::quitRequested);
    }
    // Without a window of ours to hang it from, a Wayland compositor takes the menu for a window of its own;
    // a fixed size makes tiling compositors float it instead of filling the screen with it.
    m_contextMenu->setFixedSize(m_contextMenu->sizeHint());
    // Placed like activate: at the host's point, or at the cursor when the point is null.
    m_contextMenu->popup(at.isNull() ? QCursor::pos() : at);
}
