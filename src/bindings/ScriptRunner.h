#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

class Desktop;
class ScriptsFolder;

/// Runs the user's scripts by name, for the links and the Focus actions: each in the background, one run
/// per name at a time. A script that fails or cannot start beeps, and so does a second press while the same
/// script still runs (a second copy would work on the same things).
class ScriptRunner : public QObject
{
    Q_OBJECT

public:
    ScriptRunner(ScriptsFolder& folder, Desktop& desktop, QObject* parent = nullptr);

    /// Runs the script `name` in the background; a non-zero status beeps.
    void runScript(const QString& name);
    /// The user's scripts in the folder's order, blank names dropped. May block: call it off the main thread.
    QStringList listScripts() const;
    /// True while a script started here still runs.
    bool isBusy() const { return !m_running.isEmpty(); }

Q_SIGNALS:
    /// A script started here has ended (its beep, if any, has sounded).
    void workFinished();

private:
    ScriptsFolder& m_folder;
    Desktop& m_desktop;
    QSet<QString> m_running;
};
