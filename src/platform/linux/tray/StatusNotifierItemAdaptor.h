/*
 * Declares the D-Bus face of a StatusNotifierItem: Qt properties and slots become the interface's
 * properties and methods, and each getter either reads the item or returns a fixed empty value.
 */
#pragma once

#include "platform/linux/tray/StatusNotifierTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

class StatusNotifierItem;

/// The org.kde.StatusNotifierItem interface of a StatusNotifierItem, with the Ayatana label of hosts that show
/// text beside the icon. Reads everything from the item and hands the host's calls to it.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ emptyName)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(SniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(SniPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    QString id() const;
    QString category() const;
    QString status() const;
    QString title() const;
    // No window is tied to the item, so WindowId always reads 0.
    int windowId() const { return 0; }
    // Shared by every icon-name property, so all of them read empty and the icon comes only
    // through IconPixmap.
    QString emptyName() const { return {}; }
    SniPixmapList iconPixmap() const;
    // The overlay and attention pixmaps are always empty lists.
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    // False tells hosts that a primary click goes to Activate rather than opening the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;
    QString label() const;
    QString labelGuide() const;

public Q_SLOTS:
    // The slot names are capitalised because QtDBus exports them as the method names that hosts
    // call.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // The item that owns this adaptor as its QObject parent.
    StatusNotifierItem& m_item;
};
