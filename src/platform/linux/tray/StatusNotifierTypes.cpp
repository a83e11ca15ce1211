/*
 * Converts tray images to and from the wire form of a StatusNotifierItem pixmap, escapes plain
 * text for markup fields, and marshals both structures for QtDBus. Each streaming operator must
 * read fields in the same order it writes them, matching the (iiay) and (sa(iiay)ss) signatures.
 */
#include "platform/linux/tray/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

SniPixmap sniPixmap(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    // Each pixel takes four bytes, and the size is computed in qsizetype so that width times
    // height cannot overflow int; a 16x16 icon takes 1024 bytes.
    pixmap.pixels.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // QRgb holds 0xAARRGGBB, so writing it big-endian yields the bytes alpha, red, green,
            // blue; opaque red 0xFFFF0000 becomes FF FF 00 00.
            qToBigEndian<quint32>(line[x], out);
            out += 4;
        }
    }
    return pixmap;
}

QImage imageFromSniPixmap(const SniPixmap& pixmap)
{
    // A pixmap whose byte count disagrees with its size, such as 16x16 with 1000 bytes, gives a
    // null image instead of reading past the data.
    if (pixmap.width <= 0 || pixmap.height <= 0 || pixmap.pixels.size() != qsizetype(pixmap.width) * pixmap.height * 4)
        return {};
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const uchar*>(pixmap.pixels.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x) {
            line[x] = qFromBigEndian<quint32>(in);
            in += 4;
        }
    }
    return image;
}

QString sniMarkupText(const QString& plain)
{
    QString text = plain;
    // The ampersand is escaped first, because escaping it after the angle brackets would turn &lt;
    // into &amp;lt;. For example, a<b & c becomes a&lt;b &amp; c.
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

void registerStatusNotifierTypes()
{
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.icons << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.icons >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}
