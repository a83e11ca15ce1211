/*
 * Lists the scripts through the binding services' background runner and hands the result to
 * finished, which replaces the names only when they differ, so an unchanged reload emits no
 * namesChanged.
 */
#include "screens/ScriptList.h"

#include "platform/ScriptsFolder.h"
#include "screens/BindingScreenServices.h"

ScriptList::ScriptList(QObject* parent) : QObject(parent) {}

void ScriptList::reload()
{
    if (!m_services)
        return;
    ScriptsFolder& tool = m_services->scripts();
    // m_running counts the loads in flight; loadingChanged fires only on the step from 0 to 1 here
    // and from 1 to 0 in finished, so overlapping loads toggle `loading` once.
    if (m_running++ == 0)
        Q_EMIT loadingChanged();
    m_services->runInBackground<QStringList>(
        this, [&tool] { return tool.listScripts(); }, [this](const QStringList& names) { finished(names); });
}

void ScriptList::finished(const QStringList& names)
{
    if (names != m_names) {
        m_names = names;
        Q_EMIT namesChanged();
    }
    if (--m_running == 0)
        Q_EMIT loadingChanged();
}
