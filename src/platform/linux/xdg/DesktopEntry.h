#pragma once

#include <QString>
#include <QStringList>

/// The parts of a freedesktop desktop entry (`.desktop` file) that launching needs.
struct DesktopEntry
{
    QString name;
    /// `Name[ko_KR]`, else `Name[ko]`: the interface is Korean.
    QString koreanName;
    QString exec;
    QString icon;
    QString path; // where the entry was read from
    /// What the menus need to decide whether to list the entry.
    QString type;
    QString tryExec;
    bool noDisplay = false;
    bool hidden = false;
    QStringList onlyShowIn;
    QStringList notShowIn;

    /// Reads the [Desktop Entry] group of a desktop file (a regular file only: a FIFO would block); a null
    /// `exec` when there is none.
    static DesktopEntry read(const QString& filePath);
    /// Parses the text of a desktop file.
    static DesktopEntry parse(const QByteArray& contents, const QString& filePath = {});

    /// The program and its arguments from `exec`: quoting and escapes resolved, field codes for files and URLs
    /// removed (nothing is opened with it), %i, %c and %k expanded; empty when the line is malformed.
    QStringList commandLine() const;
    /// The name to show: the Korean name when there is one, else the name.
    QString displayName() const { return koreanName.isEmpty() ? name : koreanName; }
};
