/*
 * Gives the running application its desktop-file id and window icon, preferring the icon theme's
 * icon over the embedded copy.
 */
#include "app/AppIdentity.h"

#include <QGuiApplication>

namespace AppIdentity {

QIcon icon()
{
    const QString name = QString::fromLatin1(desktopFileName);
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/rizovo/%1.svg").arg(name)));
}

void apply()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    QGuiApplication::setWindowIcon(icon());
}

} // namespace AppIdentity
