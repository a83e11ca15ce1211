#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

/// One image of a StatusNotifierItem, D-Bus (iiay): width, height and ARGB32 pixels in network byte order,
/// not premultiplied.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    bool operator==(const SniPixmap&) const = default;
};
using SniPixmapList = QList<SniPixmap>;

/// A StatusNotifierItem's tooltip, D-Bus (sa(iiay)ss): an icon by name or by images, a title and a text (the
/// text is markup).
struct SniToolTip
{
    QString iconName;
    SniPixmapList icons;
    QString title;
    QString text;

    bool operator==(const SniToolTip&) const = default;
};

/// `image` as a StatusNotifierItem image: converted to ARGB32, each pixel's bytes alpha, red, green, blue.
SniPixmap sniPixmap(const QImage& image);
/// The image back from its D-Bus form; null when the pixels do not match the size.
QImage imageFromSniPixmap(const SniPixmap& pixmap);
/// Plain text for a markup field: "&", "<" and ">" escaped, line feeds kept.
QString sniMarkupText(const QString& plain);

/// Registers the types with QtDBus; called before an item is exported.
void registerStatusNotifierTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
