/*
 * Serves the org.kde.StatusNotifierItem interface for a StatusNotifierItem: each property read is
 * answered from the item or by a fixed value, and each host call becomes the matching call on the
 * item, with the coordinates packed into a QPoint.
 */
#include "platform/linux/tray/StatusNotifierItemAdaptor.h"

#include "platform/linux/tray/StatusNotifierItem.h"

// The item becomes the adaptor's QObject parent, so the adaptor is destroyed with it and m_item
// stays valid for the adaptor's whole life.
StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), m_item(item)
{
}

QString StatusNotifierItemAdaptor::id() const
{
    return m_item.id();
}

QString StatusNotifierItemAdaptor::category() const
{
    return QStringLiteral("ApplicationStatus");
}

QString StatusNotifierItemAdaptor::status() const
{
    return QStringLiteral("Active");
}

QString StatusNotifierItemAdaptor::title() const
{
    return m_item.title();
}

SniPixmapList StatusNotifierItemAdaptor::iconPixmap() const
{
    return m_item.iconPixmaps();
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const
{
    return m_item.toolTip();
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(StatusNotifierItem::menuPath());
}

QString StatusNotifierItemAdaptor::label() const
{
    return m_item.label();
}

QString StatusNotifierItemAdaptor::labelGuide() const
{
    return m_item.labelGuide();
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    m_item.activate(QPoint(x, y));
}

// The coordinates are dropped because the item's secondaryActivate takes none.
void StatusNotifierItemAdaptor::SecondaryActivate(int, int)
{
    m_item.secondaryActivate();
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    m_item.showContextMenu(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&)
{
    // Scrolling over the icon means nothing here.
}
