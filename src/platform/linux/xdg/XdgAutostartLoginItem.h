#pragma once

#include "platform/LoginItem.h"

#include <QString>

#include <optional>

/// Starting at login through the XDG autostart entry `com.rizovo.Rizovo.desktop` in the user's autostart folder
/// (`$XDG_CONFIG_HOME/autostart`). The entry runs `rizovo` when the running program is the one found on PATH,
/// else the running program by its absolute path, quoted as desktop entries require.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    /// The entry's file name: the application id.
    static constexpr const char* entryFileName = "com.rizovo.Rizovo.desktop";

    /// `autostartDir` holds the entry; `program` is the running executable's absolute path; `pathVariable` is
    /// the PATH that a login session searches for `rizovo`.
    XdgAutostartLoginItem(QString autostartDir, QString program, QString pathVariable);
    /// For this process: the user's autostart folder, the running executable and this process's PATH.
    XdgAutostartLoginItem();

    /// Enabled when our entry exists, is readable and is neither hidden (`Hidden=true`) nor switched off
    /// (`X-GNOME-Autostart-enabled=false`).
    Status status() const override;
    /// Writes the entry (replacing one that was hidden or switched off); false when it could not be written or
    /// the program's path cannot be written into an entry.
    bool registerItem() override;
    /// Removes the entry; true when there is none afterwards.
    bool unregisterItem() override;

    QString entryPath() const;

    /// `$XDG_CONFIG_HOME/autostart`, or `~/.config/autostart` when the variable is unset or not absolute.
    static QString userAutostartDir();
    /// The Exec value of the entry: `rizovo` when the first `rizovo` on `pathVariable` is `program` itself, else
    /// `program` quoted; nothing when the path holds a character no entry can carry (a control character other
    /// than tab, line feed and carriage return).
    static std::optional<QString> execValue(const QString& program, const QString& pathVariable);
    /// One argument quoted by the Exec rules (double quotes around it when it has a reserved character; `"`,
    /// `` ` ``, `$` and `\` escaped; `%` doubled) and then escaped as a string value (`\\`, `\n`, `\t`, `\r`).
    static QString quoteExecArgument(const QString& argument);
    /// The whole entry for an Exec value.
    static QByteArray entryText(const QString& exec);
    /// Whether an entry's text asks to be started: not `Hidden=true` nor `X-GNOME-Autostart-enabled=false` in its
    /// [Desktop Entry] group.
    static bool entryIsEnabled(const QByteArray& text);

private:
    QString m_dir;
    QString m_program;
    QString m_pathVariable;
};
