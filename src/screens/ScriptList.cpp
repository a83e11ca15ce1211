#include "screens/ScriptList.h"

#include "platform/ShortcutsTool.h"
#include "screens/BindingScreenServices.h"

ScriptList::ScriptList(QObject* parent) : QObject(parent) {}

void ScriptList::reload()
{
    if (!m_services)
        return;
    ShortcutsTool& tool = m_services->scripts();
    if (m_running++ == 0)
        Q_EMIT loadingChanged();
    m_services->runInBackground<QStringList>(
        this, [&tool] { return tool.listShortcuts(); }, [this](const QStringList& names) { finished(names); });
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
