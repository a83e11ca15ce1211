#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The user's scripts folder: the small programs the user keeps there, which links and the Focus actions run
/// by name.
class ScriptsFolder
{
public:
    virtual ~ScriptsFolder() = default;

    /// The names of the user's scripts, in the folder's order. Blocks while it reads; call it off the main
    /// thread when that may be slow.
    virtual QStringList listScripts() const = 0;
    /// Runs the script `name` without waiting; `done` later receives its exit status, or -1 when it could not
    /// start (an unknown or refused name included).
    virtual void runScript(const QString& name, std::function<void(int status)> done) = 0;
    /// The folder itself, for showing it in the file manager.
    virtual QString location() const = 0;
};
