#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// Which desktop applications handle a MIME type, and so a URL scheme (as `x-scheme-handler/SCHEME`), read
/// in-process from the freedesktop MIME-apps files the way `xdg-mime query default` reads them: the
/// `mimeapps.list` files (the current desktops' `<desktop>-mimeapps.list` first) in the config folders and in
/// the applications folders of the data folders, and the `MimeType` lines of the desktop entries (plus
/// `mimeinfo.cache`) in those applications folders. A handler counts only while its desktop entry exists and
/// is not Hidden. No child process is started.
///
/// The files are read at the first query and read again at a later query when any of them, or any
/// applications folder, changed since: each query compares the stat stamps (inode, size, times) of every file
/// and folder it read or looked for. That keeps the answer current without a watcher or an event loop; the
/// stats cost well under a millisecond for a few hundred entries. Use from one thread.
class MimeAppsIndex
{
public:
    /// The XDG base folders and the current desktop names.
    struct Folders
    {
        QString configHome;
        QStringList configDirs;
        QString dataHome;
        QStringList dataDirs;
        /// Lowercase names from $XDG_CURRENT_DESKTOP, in its order.
        QStringList desktops;

        /// The base folders as the base directory rules give them: relative paths are ignored, unset or empty
        /// variables take their defaults.
        static Folders
        fromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    };

    /// The three groups of one `mimeapps.list`: each maps a lowercase MIME type to desktop-file ids, in order.
    struct AssociationList
    {
        QHash<QString, QStringList> defaults;
        QHash<QString, QStringList> added;
        QHash<QString, QStringList> removed;
    };

    /// What a desktop entry says about MIME types.
    struct EntryAssociations
    {
        bool isEntry = false; // it has a [Desktop Entry] group
        bool hidden = false;
        QStringList mimeTypes; // lowercase
    };

    /// One `mimeapps.list` to read, in the order of precedence.
    struct ListFile
    {
        QString path;
        /// `<desktop>-mimeapps.list`: only its default applications count.
        bool desktopSpecific = false;
        /// Index of its folder in the order of precedence (config folders, then applications folders).
        int level = 0;

        bool operator==(const ListFile&) const = default;
    };

    static AssociationList parseMimeAppsList(const QByteArray& contents);
    /// The [MIME Cache] group of a `mimeinfo.cache`.
    static QHash<QString, QStringList> parseMimeInfoCache(const QByteArray& contents);
    static EntryAssociations parseDesktopEntry(const QByteArray& contents);
    /// Every `mimeapps.list` that may exist, most important first.
    static std::vector<ListFile> listFiles(const Folders& folders);
    /// The applications folders (`<data folder>/applications`), most important first.
    static QStringList applicationsFolders(const Folders& folders);

    explicit MimeAppsIndex(Folders folders = Folders::fromEnvironment());
    ~MimeAppsIndex();
    MimeAppsIndex(const MimeAppsIndex&) = delete;
    MimeAppsIndex& operator=(const MimeAppsIndex&) = delete;

    /// True when URLs of `scheme` have a handler; false for a malformed scheme.
    bool hasSchemeHandler(const QString& scheme) const;
    /// The desktop-file id (e.g. "firefox.desktop") of the default application for `mimeType`: the first
    /// installed one named under [Default Applications] in the files in order, else the most preferred
    /// associated one.
    std::optional<QString> defaultHandler(const QString& mimeType) const;
    /// The installed applications associated with `mimeType`, most preferred first (added associations, then
    /// the entries' own MimeType, folder by folder, without the removed ones).
    QStringList handlers(const QString& mimeType) const;
    /// Where the desktop entry with `desktopId` is installed (the most important folder holding it).
    std::optional<QString> entryPath(const QString& desktopId) const;
    /// How many times the files were read (tests check that an unchanged set is not read again).
    int loadCount() const { return m_loadCount; }

private:
    struct Stamp
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        bool operator==(const Stamp&) const = default;
    };
    struct Entry
    {
        QString path;
        int level = 0;
        bool hidden = false;
    };
    struct Level
    {
        AssociationList list;                       // the level's own mimeapps.list
        QHash<QString, QStringList> entryMimeTypes; // MIME type → ids of entries that this level provides
    };

    static Stamp stampOf(const QString& path);
    void refreshIfChanged() const;
    void load() const;
    void watch(const QString& path) const;
    bool isInstalled(const QString& id) const;

    Folders m_folders;
    mutable bool m_loaded = false;
    mutable int m_loadCount = 0;
    mutable std::vector<std::pair<QString, Stamp>> m_stamps;
    mutable QHash<QString, Entry> m_entries;
    mutable std::vector<QHash<QString, QStringList>> m_defaultLists; // in order of precedence
    mutable std::vector<Level> m_levels;
};
