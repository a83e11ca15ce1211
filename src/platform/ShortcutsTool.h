#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The user's named shortcuts (small programs the user keeps), which links can run by name.
class ShortcutsTool
{
public:
    virtual ~ShortcutsTool() = default;

    /// The names of the user's shortcuts, in the tool's order. Blocks while it reads; call it off the main
    /// thread when that may be slow.
    virtual QStringList listShortcuts() const = 0;
    /// Runs the shortcut `name` without waiting; `done` later receives its exit status, or -1 when it could not
    /// start (an unknown or refused name included).
    virtual void runShortcut(const QString& name, std::function<void(int status)> done) = 0;
    /// Where the user keeps the shortcuts, for showing it in the file manager.
    virtual QString location() const = 0;
};
