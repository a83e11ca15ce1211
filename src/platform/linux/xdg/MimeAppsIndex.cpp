/*
 * Tells which desktop entries handle a MIME type, which one is the default, and where an entry's
 * file is, following the freedesktop MIME-apps lookup. Folders comes from the environment, and
 * levelFolders orders the config folders and then the applications folders, most important first;
 * a level is an index into that list. load reads every applications folder's entries and
 * mimeinfo.cache, then each mimeapps.list and its desktop-specific variants. As it goes, it
 * records a stamp of every file and folder it looked at. The queries call refreshIfChanged, which
 * loads on the first call and reloads when any stamp differs, filling the mutable members even
 * through const methods.
 */
#include "platform/linux/xdg/MimeAppsIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger files are not MIME-apps files anyone wrote; reading stops there.
constexpr qsizetype kMaxFileBytes = 1 << 20;

// Group names are compared exactly, case included.
const QString kDefaultGroup = QStringLiteral("Default Applications");
const QString kAddedGroup = QStringLiteral("Added Associations");
const QString kRemovedGroup = QStringLiteral("Removed Associations");

// Reads a regular file without ever blocking on it: a FIFO or a device named like a MIME-apps file is refused
// instead of stalling the caller.
std::optional<QByteArray> readSmallFile(const QString& path)
{
    // O_NONBLOCK lets opening a FIFO with no writer return at once. fstat on the same descriptor
    // checks what was actually opened.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Reads at most the size at open time, capped at 1 MiB. A read error other than EINTR, or an
    // early end, keeps what was read so far.
    QByteArray data(qMin<qsizetype>(qsizetype(info.st_size), kMaxFileBytes), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    data.truncate(filled);
    return data;
}

// Calls `visit(group, key, value)` for every key of a desktop-style key file, values trimmed.
template <typename Visit> void forEachKey(const QByteArray& contents, Visit&& visit)
{
    // A header without a closing ']' clears the group, so its keys are skipped until the next
    // valid header; keys before any header are skipped too.
    QString group;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            group = line.endsWith(']') ? QString::fromUtf8(line.mid(1, line.size() - 2)) : QString();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || group.isEmpty())
            continue;
        visit(group, QString::fromUtf8(line.left(equals).trimmed()), line.mid(equals + 1).trimmed());
    }
}

// Unlike the list values in DesktopEntry, the items are trimmed; empty ones are dropped.
QStringList splitList(const QByteArray& value)
{
    QStringList items;
    for (const QByteArray& item : value.split(';')) {
        const QByteArray trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(QString::fromUtf8(trimmed));
    }
    return items;
}

QString absoluteOrEmpty(const QString& path)
{
    // A relative path is dropped, and an absolute one is cleaned, so "/a/../b" becomes "/b".
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

struct LevelFolder
{
    // applications is true for a data folder's applications subfolder and false for a config
    // folder.
    QString path;
    bool applications = false;
};

// The folders that hold MIME-apps files, most important first, each once.
QList<LevelFolder> levelFolders(const MimeAppsIndex::Folders& folders)
{
    // With defaults, the order is ~/.config, /etc/xdg, ~/.local/share/applications,
    // /usr/local/share/applications, /usr/share/applications. A repeated path keeps its first
    // place.
    QList<LevelFolder> levels;
    QSet<QString> seen;
    const auto add = [&](const QString& path, bool applications) {
        if (path.isEmpty() || seen.contains(path))
            return;
        seen.insert(path);
        levels.append({path, applications});
    };
    add(folders.configHome, false);
    for (const QString& dir : folders.configDirs)
        add(dir, false);
    if (!folders.dataHome.isEmpty())
        add(folders.dataHome + QStringLiteral("/applications"), true);
    for (const QString& dir : folders.dataDirs)
        add(dir + QStringLiteral("/applications"), true);
    return levels;
}

} // namespace

// HOME falls back to QDir::homePath() when unset. A single folder variable is used only if
// absolute, otherwise the home-relative default is used, and with no home it is empty and
// levelFolders skips it. A list variable with no absolute entry falls back to its default list.
// XDG_CURRENT_DESKTOP "ubuntu:GNOME" gives the desktops ["ubuntu", "gnome"].
MimeAppsIndex::Folders MimeAppsIndex::Folders::fromEnvironment(const QProcessEnvironment& environment)
{
    const QString home = absoluteOrEmpty(environment.value(QStringLiteral("HOME"), QDir::homePath()));
    const auto single = [&](const QString& name, const QString& relativeToHome) {
        const QString value = absoluteOrEmpty(environment.value(name));
        if (!value.isEmpty())
            return value;
        return home.isEmpty() ? QString() : home + relativeToHome;
    };
    const auto list = [&](const QString& name, const QStringList& fallback) {
        QStringList dirs;
        for (const QString& part : environment.value(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString dir = absoluteOrEmpty(part);
            if (!dir.isEmpty())
                dirs.append(dir);
        }
        return dirs.isEmpty() ? fallback : dirs;
    };

    Folders folders;
    folders.configHome = single(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config"));
    folders.configDirs = list(QStringLiteral("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
    folders.dataHome = single(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share"));
    folders.dataDirs =
        list(QStringLiteral("XDG_DATA_DIRS"), {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString& name :
         environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.desktops.append(name.toLower());
    return folders;
}

// Keys are lowercased, so lookups by MIME type ignore case; groups other than the three are
// ignored.
MimeAppsIndex::AssociationList MimeAppsIndex::parseMimeAppsList(const QByteArray& contents)
{
    AssociationList list;
    forEachKey(contents, [&list](const QString& group, const QString& key, const QByteArray& value) {
        QHash<QString, QStringList>* target = nullptr;
        if (group == kDefaultGroup)
            target = &list.defaults;
        else if (group == kAddedGroup)
            target = &list.added;
        else if (group == kRemovedGroup)
            target = &list.removed;
        if (target)
            target->insert(key.toLower(), splitList(value)); // a repeated key: the last one holds
    });
    return list;
}

QHash<QString, QStringList> MimeAppsIndex::parseMimeInfoCache(const QByteArray& contents)
{
    QHash<QString, QStringList> cache;
    forEachKey(contents, [&cache](const QString& group, const QString& key, const QByteArray& value) {
        if (group == QStringLiteral("MIME Cache"))
            cache.insert(key.toLower(), splitList(value));
    });
    return cache;
}

// isEntry is set by any key in [Desktop Entry], so a file with only the header is not an entry. A
// repeated MimeType replaces the earlier list.
MimeAppsIndex::EntryAssociations MimeAppsIndex::parseDesktopEntry(const QByteArray& contents)
{
    EntryAssociations entry;
    forEachKey(contents, [&entry](const QString& group, const QString& key, const QByteArray& value) {
        if (group != QStringLiteral("Desktop Entry"))
            return;
        entry.isEntry = true;
        if (key == QStringLiteral("Hidden")) {
            entry.hidden = value == "true";
        } else if (key == QStringLiteral("MimeType")) {
            entry.mimeTypes.clear();
            for (const QString& type : splitList(value))
                entry.mimeTypes.append(type.toLower());
        }
    });
    return entry;
}

// For each level, the desktop-specific files come before the plain one: with desktops ["gnome"],
// that is ~/.config/gnome-mimeapps.list, then ~/.config/mimeapps.list. load keeps defaults in this
// order, and defaultHandler takes the first match.
std::vector<MimeAppsIndex::ListFile> MimeAppsIndex::listFiles(const Folders& folders)
{
    std::vector<ListFile> files;
    const QList<LevelFolder> levels = levelFolders(folders);
    for (int level = 0; level < levels.size(); ++level) {
        for (const QString& desktop : folders.desktops)
            files.push_back(
                {levels[level].path + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"), true, level});
        files.push_back({levels[level].path + QStringLiteral("/mimeapps.list"), false, level});
    }
    return files;
}

QStringList MimeAppsIndex::applicationsFolders(const Folders& folders)
{
    QStringList paths;
    for (const LevelFolder& level : levelFolders(folders)) {
        if (level.applications)
            paths.append(level.path);
    }
    return paths;
}

MimeAppsIndex::MimeAppsIndex(Folders folders) : m_folders(std::move(folders)) {}

MimeAppsIndex::~MimeAppsIndex() = default;

// A path that cannot be stat'ed gives a default Stamp. ctime is included so that a change keeping
// the size and mtime is still seen.
MimeAppsIndex::Stamp MimeAppsIndex::stampOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

void MimeAppsIndex::watch(const QString& path) const
{
    m_stamps.emplace_back(path, stampOf(path));
}

// Missing files and folders are watched too, so a change that creates one also triggers a reload.
void MimeAppsIndex::refreshIfChanged() const
{
    if (m_loaded) {
        bool changed = false;
        for (const auto& [path, stamp] : m_stamps) {
            if (stampOf(path) != stamp) {
                changed = true;
                break;
            }
        }
        if (!changed)
            return;
    }
    load();
}

void MimeAppsIndex::load() const
{
    m_loaded = true;
    // m_levels gets a slot for each level, and the config levels receive only list data.
    ++m_loadCount;
    m_stamps.clear();
    m_entries.clear();
    m_defaultLists.clear();
    m_levels.clear();

    const QList<LevelFolder> levels = levelFolders(m_folders);
    m_levels.resize(size_t(levels.size()));

    // The entries first: an id belongs to the most important folder that holds it; the folders below cannot
    // change what it handles. Each stamp is taken before the read, so a change during the read is seen later.
    for (int level = 0; level < levels.size(); ++level) {
        if (!levels[level].applications)
            continue;
        const QString folder = levels[level].path;
        watch(folder);
        const QDir root(folder);
        // Sorted, so that the order among one folder's entries does not depend on the order on disk.
        QStringList entryPaths;
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isDir())
                watch(path);
            else if (path.endsWith(QStringLiteral(".desktop")))
                entryPaths.append(path);
        }
        entryPaths.sort();
        for (const QString& path : std::as_const(entryPaths)) {
            // The id is the path below the folder with '/' turned into '-': kde/foo.desktop
            // becomes "kde-foo.desktop". Once an id is taken by a more important folder, the same
            // id in a lower folder is neither read nor watched.
            const QString id = root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (m_entries.contains(id))
                continue;
            watch(path);
            const auto contents = readSmallFile(path);
            if (!contents)
                continue;
            const EntryAssociations entry = parseDesktopEntry(*contents);
            if (!entry.isEntry)
                continue;
            m_entries.insert(id, {path, level, entry.hidden});
            // A hidden entry is still recorded, so it shadows the same id lower down, but it gets
            // no association and isInstalled treats it as absent.
            if (entry.hidden)
                continue;
            for (const QString& type : entry.mimeTypes) {
                QStringList& ids = m_levels[size_t(level)].entryMimeTypes[type];
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
        // The cache that update-desktop-database writes: the same associations, listed per folder.
        const QString cachePath = folder + QStringLiteral("/mimeinfo.cache");
        watch(cachePath);
        if (const auto cache = readSmallFile(cachePath)) {
            const QHash<QString, QStringList> types = parseMimeInfoCache(*cache);
            for (auto type = types.begin(); type != types.end(); ++type) {
                for (const QString& id : type.value()) {
                    const auto entry = m_entries.constFind(id);
                    // An id from the cache counts only when that visible entry was found in this
                    // same folder.
                    if (entry == m_entries.cend() || entry->level != level || entry->hidden)
                        continue;
                    QStringList& ids = m_levels[size_t(level)].entryMimeTypes[type.key()];
                    if (!ids.contains(id))
                        ids.append(id);
                }
            }
        }
    }

    for (const ListFile& file : listFiles(m_folders)) {
        watch(file.path);
        const auto contents = readSmallFile(file.path);
        if (!contents)
            continue;
        AssociationList list = parseMimeAppsList(*contents);
        // Defaults are kept per file, in listFiles order, from desktop-specific and plain files
        // alike.
        if (!list.defaults.isEmpty())
            m_defaultLists.push_back(list.defaults);
        if (file.desktopSpecific)
            continue; // a desktop-specific file only names defaults
        // Each level has a single plain file, so its added and removed lists come from that file
        // alone.
        Level& level = m_levels[size_t(file.level)];
        level.list.added = std::move(list.added);
        level.list.removed = std::move(list.removed);
    }
}

// Does not refresh; it answers from the state of the last load.
bool MimeAppsIndex::isInstalled(const QString& id) const
{
    const auto entry = m_entries.constFind(id);
    return entry != m_entries.cend() && !entry->hidden;
}

// Walks the levels from most important to least. A Removed association hides the id at that level
// and every level after it. Added associations are checked before the same level's removals, so an
// id both added and removed in one file stays listed.
QStringList MimeAppsIndex::handlers(const QString& mimeType) const
{
    refreshIfChanged();
    const QString type = mimeType.toLower();
    QStringList result;
    QSet<QString> removed;
    for (size_t level = 0; level < m_levels.size(); ++level) {
        const Level& current = m_levels[level];
        // Added associations reach the entries of this folder and of the folders below it only.
        for (const QString& id : current.list.added.value(type)) {
            // An Added association applies only to an entry whose own folder is this level or a
            // less important one.
            if (isInstalled(id) && m_entries.value(id).level >= int(level) && !removed.contains(id) &&
                !result.contains(id))
                result.append(id);
        }
        for (const QString& id : current.list.removed.value(type))
            removed.insert(id);
        for (const QString& id : current.entryMimeTypes.value(type)) {
            if (!removed.contains(id) && !result.contains(id))
                result.append(id);
        }
    }
    return result;
}

std::optional<QString> MimeAppsIndex::defaultHandler(const QString& mimeType) const
{
    refreshIfChanged();
    const QString type = mimeType.toLower();
    // A default may name an entry of any folder, and one that lists no association: the user chose it.
    for (const QHash<QString, QStringList>& defaults : m_defaultLists) {
        for (const QString& id : defaults.value(type)) {
            if (isInstalled(id))
                return id;
        }
    }
    // With no installed default, the first handler becomes the default.
    const QStringList associated = handlers(type);
    if (associated.isEmpty())
        return std::nullopt;
    return associated.first();
}

bool MimeAppsIndex::hasSchemeHandler(const QString& scheme) const
{
    // Scheme syntax: a letter, then letters, digits, '+', '.' or '-'. An invalid scheme returns
    // false without loading.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    if (!valid.match(scheme).hasMatch())
        return false;
    return defaultHandler(QStringLiteral("x-scheme-handler/") + scheme.toLower()).has_value();
}

std::optional<QString> MimeAppsIndex::entryPath(const QString& desktopId) const
{
    refreshIfChanged();
    const auto entry = m_entries.constFind(desktopId);
    // A hidden entry has no path to report, even though it shadows lower folders.
    if (entry == m_entries.cend() || entry->hidden)
        return std::nullopt;
    return entry->path;
}
