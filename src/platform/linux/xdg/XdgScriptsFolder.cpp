/*
 * Lists and runs the executable files of one folder, set at construction. listScripts filters the
 * folder's entries by name and by being executable regular files, then sorts them. scriptPath
 * applies the same checks to a single name and gives its absolute path. runScript resolves the
 * name through scriptPath, hands the path to the process runner and reports the exit status to the
 * callback.
 */
#include "platform/linux/xdg/XdgScriptsFolder.h"

#include "core/LogCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

bool isAcceptableName(const QString& name)
{
    // Refuses empty names, hidden files, any '/' and NUL, so a name can neither leave the folder
    // nor pick a hidden file.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0));
}

bool isScript(const QFileInfo& info)
{
    // Symbolic links count by what they point to: the folder is the user's own.
    return info.isFile() && info.isExecutable();
}

} // namespace

XdgScriptsFolder::XdgScriptsFolder(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

QString XdgScriptsFolder::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Rizovo/shortcuts");
}

QStringList XdgScriptsFolder::listScripts() const
{
    const QDir dir(m_folder);
    QStringList names;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot)) {
        if (isAcceptableName(info.fileName()) && isScript(info))
            names.append(info.fileName());
    }
    // Sorts case-insensitively and breaks ties by exact comparison, so the order is total:
    // "apple", "banana", "Banana" sort as apple, Banana, banana.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

QString XdgScriptsFolder::scriptPath(const QString& name) const
{
    if (!isAcceptableName(name))
        return {};
    const QFileInfo info(QDir(m_folder).filePath(name));
    // Gives a null string when the file is missing or is not an executable file; runScript treats
    // that empty result as "no such script".
    return isScript(info) ? info.absoluteFilePath() : QString();
}

void XdgScriptsFolder::runScript(const QString& name, std::function<void(int status)> done)
{
    const QString path = scriptPath(name);
    const auto finish = [done](int status) {
        if (done)
            done(status);
    };
    if (path.isEmpty()) {
        qCInfo(lcDesktop, "No script named \"%s\" in %s", qPrintable(name), qPrintable(m_folder));
        // A zero timer makes `done` run only after runScript has returned, as it would for a real
        // run; -1 is the status for an unknown name.
        QTimer::singleShot(0, this, [finish] { finish(-1); }); // answered later, like a real run
        return;
    }
    m_runner.run({.program = path, .workingDirectory = QDir::homePath()},
                 [finish](const ProcessResult& result) { finish(result.status()); });
}
