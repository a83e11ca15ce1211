/*
 * Starts user scripts through the scripts folder, while a set of running names blocks a second run
 * of the same name until its completion callback clears it.
 */
#include "bindings/ScriptRunner.h"

#include "core/LogCategories.h"
#include "platform/Desktop.h"
#include "platform/ScriptsFolder.h"

#include <QPointer>

ScriptRunner::ScriptRunner(ScriptsFolder& folder, Desktop& desktop, QObject* parent)
    : QObject(parent), m_folder(folder), m_desktop(desktop)
{
}

void ScriptRunner::runScript(const QString& name)
{
    if (m_running.contains(name)) {
        qCInfo(lcBindings, "Script \"%s\" is still running; not started again", qPrintable(name));
        m_desktop.beep();
        return;
    }
    m_running.insert(name);
    // QPointer makes the callback do nothing if the runner is gone; the name is removed before
    // workFinished, so listeners already see isBusy updated.
    m_folder.runScript(name, [self = QPointer(this), name](int status) {
        if (!self)
            return;
        self->m_running.remove(name);
        if (status != 0)
            self->m_desktop.beep();
        Q_EMIT self->workFinished();
    });
}

QStringList ScriptRunner::listScripts() const
{
    QStringList names = m_folder.listScripts();
    names.removeIf([](const QString& name) { return name.isEmpty(); });
    return names;
}
