/*
 * Holds references to the platform services that the binding screens use, plus a small thread pool
 * for their background reads. The destructor drains the pool before those references can dangle,
 * and two static helpers build percent-encoded image URLs for the desktopicon provider.
 */
#include "screens/BindingScreenServices.h"

#include "platform/Desktop.h"
#include "platform/ScriptsFolder.h"

#include <QDir>
#include <QUrl>

BindingScreenServices::BindingScreenServices(KeyBindingStore& store, ScriptsFolder& scripts, Desktop& desktop,
                                             FileChooser& fileChooser, Clipboard& clipboard,
                                             ApplicationCatalog& applications, QObject* parent)
    : QObject(parent), m_store(store), m_scripts(scripts), m_desktop(desktop), m_fileChooser(fileChooser),
      m_clipboard(clipboard), m_applications(applications)
{
    // At most two reads run at once; further ones queue in the pool.
    m_pool.setMaxThreadCount(2);
}

BindingScreenServices::~BindingScreenServices()
{
    // The reads use the services; they end before anything they use goes.
    m_pool.waitForDone();
}

bool BindingScreenServices::openScriptsFolder()
{
    const QString folder = m_scripts.location();
    // An empty location, or a folder that cannot be created, returns false without asking the
    // desktop to open anything.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    return m_desktop.openFile(folder);
}

QString BindingScreenServices::applicationIconUrl(const QString& icon)
{
    // Percent-encoding keeps characters such as ? or # in the name from being read as URL syntax;
    // the provider decodes the value again.
    return QStringLiteral("image://desktopicon/app/") + QString::fromLatin1(QUrl::toPercentEncoding(icon));
}

QString BindingScreenServices::fileIconUrl(const QString& path)
{
    return QStringLiteral("image://desktopicon/file/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}
