/*
 * Lists installed applications by walking each data folder's `applications` tree for `.desktop`
 * files and keeping the first path found for each desktop-file id. Each kept entry is read through
 * DesktopEntry and filtered with isListed, and the survivors are sorted by display name.
 * fromProcess falls back to the base-directory defaults when the variables are unset or name no
 * absolute folder. icon resolves an entry's Icon value either as a file path or as a theme name.
 */
#include "platform/linux/xdg/XdgApplicationCatalog.h"

#include "platform/linux/xdg/DesktopEntry.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The absolute folders of a colon-separated XDG variable; relative ones are invalid there and dropped.
QStringList absoluteFolders(const QString& value)
{
    QStringList folders;
    // Empty parts are skipped and paths are cleaned: "/usr/share::data:/opt/x/" gives
    // ["/usr/share", "/opt/x"].
    for (const QString& folder : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders;
}

// An absolute TryExec must be a regular executable file; a bare name goes to findExecutable, which
// searches $PATH when `searchPath` is empty.
bool existsAsProgram(const QString& program, const QStringList& searchPath)
{
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program, searchPath).isEmpty();
}

} // namespace

XdgApplicationCatalog::Environment XdgApplicationCatalog::Environment::fromProcess()
{
    Environment environment;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // The default replaces the whole value only when no part of it is absolute, so "share:lib"
    // falls back while "share:/opt/s" keeps "/opt/s".
    if (absoluteFolders(dataDirs).isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // The data home comes first, so a user's entry shadows a system entry with the same id;
    // searchPath stays empty and means $PATH.
    environment.dataFolders = QStringList{QDir::cleanPath(dataHome)} + absoluteFolders(dataDirs);
    environment.currentDesktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return environment;
}

XdgApplicationCatalog::XdgApplicationCatalog(Environment environment) : m_environment(std::move(environment)) {}

bool XdgApplicationCatalog::isListed(const DesktopEntry& entry, const QStringList& desktops,
                                     const QStringList& searchPath)
{
    if (entry.type != QLatin1String("Application") || entry.noDisplay || entry.hidden)
        return false;
    const auto shownHere = [&desktops](const QStringList& list) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&desktops](const QString& name) { return desktops.contains(name, Qt::CaseInsensitive); });
    };
    // A non-empty OnlyShowIn needs a case-insensitive match with a current desktop: with desktops
    // ["GNOME"], OnlyShowIn=KDE hides the entry. Any NotShowIn match hides it as well.
    if (!entry.onlyShowIn.isEmpty() && !shownHere(entry.onlyShowIn))
        return false;
    if (shownHere(entry.notShowIn))
        return false;
    if (!entry.tryExec.isEmpty() && !existsAsProgram(entry.tryExec, searchPath))
        return false;
    // Without a name or a runnable command line, nothing could be shown or launched.
    return !entry.name.isEmpty() && !entry.commandLine().isEmpty();
}

QList<InstalledApplication> XdgApplicationCatalog::applications() const
{
    // The first folder that holds an id decides about it, whether its entry is listed or not.
    QHash<QString, QString> pathById;
    QStringList ids;
    for (const QString& folder : m_environment.dataFolders) {
        const QString root = folder + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below applications/ with "/" turned into "-".
            QString id = QDir(root).relativeFilePath(path);
            // Example: applications/kde/org.x.desktop gets the id "kde-org.x.desktop".
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (pathById.contains(id))
                continue;
            pathById.insert(id, path);
            ids << id;
        }
    }

    QList<InstalledApplication> result;
    for (const QString& id : std::as_const(ids)) {
        // Every id in `ids` was inserted into pathById at the same time, so this lookup never adds
        // an entry.
        const QString& path = pathById[id];
        const DesktopEntry entry = DesktopEntry::read(path);
        if (!isListed(entry, m_environment.currentDesktops, m_environment.searchPath))
            continue;
        result << InstalledApplication{id, entry.displayName(), entry.icon, path};
    }

    QCollator collator{QLocale(QLocale::Korean, QLocale::SouthKorea)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode sorts "App 2" before "App 10"; equal names fall back to the id, so the order
    // does not depend on folder order.
    collator.setNumericMode(true);
    std::stable_sort(result.begin(), result.end(), [&collator](const auto& a, const auto& b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return result;
}

QIcon XdgApplicationCatalog::icon(const QString& icon) const
{
    // An empty name, or an absolute path that is not an existing file, gives a null icon; anything
    // else is a theme name.
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}
