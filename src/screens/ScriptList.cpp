#include "screens/ScriptList.h"

#include "platform/ScriptsFolder.h"
#include "screens/BindingScreenServices.h"

ScriptList::ScriptList(QObject* parent) : QObject(parent) {}

QString ScriptList::unsafeDetail()
{
    return QStringLiteral("다른 사용자가 바꿀 수 있는 파일이라 실행하지 않아요");
}

void ScriptList::reload()
{
    if (!m_services)
        return;
    ScriptsFolder& tool = m_services->scripts();
    if (m_running++ == 0)
        Q_EMIT loadingChanged();
    m_services->runInBackground<Listing>(
        this,
        [&tool] {
            Listing listing{tool.listScripts(), {}};
            for (const QString& name : std::as_const(listing.names)) {
                if (!tool.isSafeToRun(name))
                    listing.unsafeNames << name;
            }
            return listing;
        },
        [this](const Listing& listing) { finished(listing); });
}

void ScriptList::finished(const Listing& listing)
{
    if (listing.names != m_names || listing.unsafeNames != m_unsafeNames) {
        m_names = listing.names;
        m_unsafeNames = listing.unsafeNames;
        Q_EMIT namesChanged();
    }
    if (--m_running == 0)
        Q_EMIT loadingChanged();
}
