/*
 * Serves a one-level menu over D-Bus from a list of entries: item 0 is the root and entry i is
 * item i+1. setEntries bumps the revision and signals LayoutUpdated only on a real change.
 * GetLayout, GetGroupProperties and GetProperty build their answers through propertiesOf, while
 * Event and EventGroup route clicks through activate to the handler given at construction. Unknown
 * ids get the protocol's UnknownId error when the call came over D-Bus; a direct call just gets an
 * empty or false result.
 */
#include "platform/linux/tray/DBusMenuExporter.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const QString kUnknownId = QStringLiteral("com.canonical.dbusmenu.Error.UnknownId");

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject* menuObject, std::function<void(int index)> activated)
    : QDBusAbstractAdaptor(menuObject), m_activated(std::move(activated))
{
    // The struct types must be known to QtDBus before any slot using them is called through the
    // bus.
    registerDBusMenuTypes();
}

void DBusMenuExporter::setEntries(const QList<DBusMenuEntry>& entries)
{
    // Comparing first keeps the revision and the signal steady, so hosts refetch only when
    // something changed.
    if (entries == m_entries)
        return;
    m_entries = entries;
    ++m_revision;
    Q_EMIT LayoutUpdated(m_revision, 0);
}

QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList& names) const
{
    // Defaults ("standard", enabled, visible) are left out, as the protocol allows.
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        // Callers check knows() first, so id is in 1..size here and id - 1 indexes m_entries.
        const DBusMenuEntry& entry = m_entries.at(id - 1);
        if (entry.separator)
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        else
            all.insert(QStringLiteral("label"), entry.label);
    }
    // An empty list asks for every property; otherwise only the named ones that exist are
    // returned, e.g. {"label", "icon-name"} on a label entry gives just "label".
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString& name : names) {
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    }
    return chosen;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout)
{
    if (!knows(parentId)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no menu item %1").arg(parentId));
        return m_revision;
    }
    // The layout is always a fresh item, so children from an earlier reply never leak into this
    // one.
    layout = DBusMenuLayoutItem{parentId, propertiesOf(parentId, propertyNames), {}};
    // Only the root has children; a depth of 0 asks for the item alone.
    if (parentId == 0 && recursionDepth != 0) {
        // A depth of -1 (all levels) and any positive depth both give the same single level, since
        // entries have no children.
        for (int id = 1; id <= int(m_entries.size()); ++id)
            layout.children.append(DBusMenuLayoutItem{id, propertiesOf(id, propertyNames), {}});
    }
    return m_revision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList result;
    for (const int id : ids) {
        if (knows(id))
            result.append(DBusMenuItemProperties{id, propertiesOf(id, propertyNames)});
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    if (!knows(id)) {
        if (calledFromDBus())
            sendErrorReply(kUnknownId, QStringLiteral("no menu item %1").arg(id));
        return QDBusVariant(QString());
    }
    // A property the item lacks, or a default left out, comes back as an empty string rather than
    // an error.
    return QDBusVariant(propertiesOf(id, {name}).value(name, QString()));
}

bool DBusMenuExporter::activate(int id, const QString& eventId)
{
    // The root, id 0, is known but cannot be activated, so an event on it is reported like an
    // unknown id.
    if (id <= 0 || !knows(id))
        return false;
    // Hovering, opening and closing change nothing here; only a click runs the entry.
    if (eventId == QLatin1String("clicked") && !m_entries.at(id - 1).separator && m_activated)
        m_activated(id - 1);
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (!activate(id, eventId) && calledFromDBus())
        sendErrorReply(kUnknownId, QStringLiteral("no menu item %1").arg(id));
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events)
{
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        // EventGroup reports failures by returning their ids instead of an error reply, so one bad
        // id does not drop the others.
        if (!activate(event.id, event.eventId))
            idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int)
{
    // The entries never change while a menu is open.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (const int id : ids) {
        if (!knows(id))
            idErrors.append(id);
    }
    // No ids need a layout update, since the entries stay fixed while a menu is open.
    return {};
}
