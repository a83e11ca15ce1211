#pragma once

#include "platform/ApplicationCatalog.h"

#include <QStringList>

struct DesktopEntry;

/// The installed applications of a freedesktop desktop: the desktop entries under `applications/` of the XDG
/// data folders ($XDG_DATA_HOME first, then $XDG_DATA_DIRS), listed the way the desktop's menus list them. An
/// entry is listed when it is `Type=Application`, neither `NoDisplay` nor `Hidden`, shown in the current
/// desktop by `OnlyShowIn`/`NotShowIn`, has a `TryExec` that exists (when it names one) and an `Exec` line the
/// launcher can start. An id found in several folders counts once, as the first folder has it (so a user's
/// hidden copy hides the system's entry). Names are the Korean ones where the entry has them.
class XdgApplicationCatalog final : public ApplicationCatalog
{
public:
    /// Where and for which desktop to look; taken from the process environment by default.
    struct Environment
    {
        /// The data folders in order of precedence (each holding an `applications` folder).
        QStringList dataFolders;
        /// The names of the running desktop ($XDG_CURRENT_DESKTOP, split on ":").
        QStringList currentDesktops;
        /// Where a `TryExec` without a path is looked for; empty means $PATH.
        QStringList searchPath;

        static Environment fromProcess();
    };

    explicit XdgApplicationCatalog(Environment environment = Environment::fromProcess());

    QList<InstalledApplication> applications() const override;
    QIcon icon(const QString& icon) const override;

    /// Whether the menus of `desktops` would list `entry` (its type, display keys, desktop lists and TryExec).
    static bool isListed(const DesktopEntry& entry, const QStringList& desktops, const QStringList& searchPath);

private:
    Environment m_environment;
};
