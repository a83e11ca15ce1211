#pragma once

#include "platform/ScriptsFolder.h"
#include "platform/linux/system/ProcessRunner.h"

#include <QObject>

/// The user's scripts are the executable regular files of the scripts folder (`$XDG_DATA_HOME/Rizovo/shortcuts/`
/// by default), listed by name with hidden files skipped. A script runs as its file, directly (no shell),
/// without arguments and without a time limit: a script may take as long as it needs. A name with "/" or
/// naming a hidden file is refused, so a name never reaches a path outside the folder.
class XdgScriptsFolder final : public QObject, public ScriptsFolder
{
    Q_OBJECT

public:
    explicit XdgScriptsFolder(QString folder = defaultFolder(), QObject* parent = nullptr);

    static QString defaultFolder();

    QStringList listScripts() const override;
    void runScript(const QString& name, std::function<void(int status)> done) override;
    QString location() const override { return m_folder; }

    /// The file that runs for `name`, or a null string when the name is refused or names no script.
    QString scriptPath(const QString& name) const;

private:
    QString m_folder;
    /// Scripts still running when the folder object goes are asked to stop.
    ProcessRunner m_runner;
};
