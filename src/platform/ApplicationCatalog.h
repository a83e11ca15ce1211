#pragma once

#include <QIcon>
#include <QList>
#include <QString>

/// An application the desktop lists as installed.
struct InstalledApplication
{
    /// The desktop's id of the application (on Linux the desktop-file id, "org.gnome.Calculator.desktop").
    QString id;
    /// The name to show, localized for the Korean interface where the application offers it.
    QString name;
    /// The icon as the application names it (a theme icon name or an absolute file path).
    QString icon;
    /// Where it is installed: what a binding stores and the launcher opens.
    QString path;

    bool operator==(const InstalledApplication&) const = default;
};

/// The applications installed for the user, for choosing one to bind to a key.
class ApplicationCatalog
{
public:
    virtual ~ApplicationCatalog() = default;

    /// Every application the desktop would show in its menus, sorted by name. Reads the disk and blocks: call
    /// it off the main thread. Safe to call from any thread, also several at once.
    virtual QList<InstalledApplication> applications() const = 0;
    /// The icon named `icon` (as in `InstalledApplication::icon`); a null icon when there is none. Main thread
    /// only: icon themes are not safe to use from other threads.
    virtual QIcon icon(const QString& icon) const = 0;
};
