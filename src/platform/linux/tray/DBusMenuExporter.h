#pragma once

#include "platform/linux/tray/DBusMenuTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>

#include <functional>

/// One entry of an exported menu: a label, or a separator.
struct DBusMenuEntry
{
    QString label;
    bool separator = false;

    bool operator==(const DBusMenuEntry&) const = default;
};

/// A flat menu over com.canonical.dbusmenu (version 3), the menu of a StatusNotifierItem: the root item 0 with
/// one child per entry, ids 1, 2, … in order. A host's "clicked" event on an entry calls the activation
/// handler with the entry's index. Attach it to the object registered at the menu's path.
class DBusMenuExporter final : public QDBusAbstractAdaptor, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenuExporter(QObject* menuObject, std::function<void(int index)> activated);

    /// Replaces the entries; hosts are told with LayoutUpdated when they differ from the last ones.
    void setEntries(const QList<DBusMenuEntry>& entries);
    QList<DBusMenuEntry> entries() const { return m_entries; }
    /// Counts the changes of the layout, as LayoutUpdated reports it.
    uint revision() const { return m_revision; }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout);
    DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList& updatedProps,
                                const DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    bool knows(int id) const { return id >= 0 && id <= int(m_entries.size()); }
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    bool activate(int id, const QString& eventId);

    QList<DBusMenuEntry> m_entries;
    std::function<void(int)> m_activated;
    uint m_revision = 1;
};
