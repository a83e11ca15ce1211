/*
 * Manages starting at login through a desktop file in the user's autostart folder. registerItem
 * builds the Exec value with execValue: the bare program name when PATH resolves to the running
 * executable, else the quoted absolute path. It renders the entry with entryText and writes it
 * through QSaveFile, so a reader never sees a half-written file. status reads the file back and
 * lets entryIsEnabled look for the keys that switch it off; unregisterItem deletes it. The static
 * helpers use no instance state; an instance holds only the folder, the program path and PATH.
 */
#include "platform/linux/xdg/XdgAutostartLoginItem.h"

#include "core/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Used both as the file name looked for on PATH and as the Exec value when that lookup finds the
// running program.
const QString kProgramName = QStringLiteral("rizovo");

// Characters that make the Exec rules require quotes around an argument.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Rejects C0 control characters and DEL, but lets tab, line feed and carriage return through
// because quoteExecArgument writes them as \t, \n and \r. A path containing 0x01 makes execValue
// return nothing.
bool canBeWritten(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) || u == 0x7f)
            return false;
    }
    return true;
}

// The first executable `rizovo` in the absolute folders of `pathVariable`, as a login session would find it.
QString findOnPath(const QString& pathVariable)
{
    // Empty and relative entries are skipped, so the answer does not depend on this process's
    // working directory.
    for (const QString& dir : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QFileInfo candidate(QDir(dir).filePath(kProgramName));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

bool isTrue(const QByteArray& value)
{
    // Only the exact lowercase "true" counts; "True" or "1" leaves the entry enabled.
    return value == "true";
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDir, QString program, QString pathVariable)
    : m_dir(std::move(autostartDir)), m_program(std::move(program)), m_pathVariable(std::move(pathVariable))
{
}

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(userAutostartDir(), QCoreApplication::applicationFilePath(), qEnvironmentVariable("PATH"))
{
}

QString XdgAutostartLoginItem::userAutostartDir()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory specification ignores relative paths.
    if (!QDir::isAbsolutePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QDir(m_dir).filePath(QString::fromLatin1(entryFileName));
}

QString XdgAutostartLoginItem::quoteExecArgument(const QString& argument)
{
    QString quoted;
    // An empty argument is quoted so it stays an argument instead of vanishing.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    if (needsQuotes)
        quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // Quotes are always on here whenever these characters occur, because each of them is
        // reserved.
        if (needsQuotes &&
            (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            quoted += QLatin1Char('\\');
        quoted += c;
        // A lone % would start a field code.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    if (needsQuotes)
        quoted += QLatin1Char('"');

    // The value is a string too: its own escapes come on top of the quoting.
    QString escaped;
    // Example: a\b is first quoted to "a\\b", and this pass doubles each backslash again, so
    // "a\\\\b" is written.
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

std::optional<QString> XdgAutostartLoginItem::execValue(const QString& program, const QString& pathVariable)
{
    // A relative or unwritable path gives nothing, which registerItem reports with a warning.
    if (!QDir::isAbsolutePath(program) || !canBeWritten(program))
        return std::nullopt;
    const QString found = findOnPath(pathVariable);
    if (!found.isEmpty()) {
        const QString canonicalFound = QFileInfo(found).canonicalFilePath();
        // canonicalFilePath resolves symbolic links, so a PATH link to the running executable
        // still matches. An empty result means a missing file, and two missing files must not
        // match as equal empty strings.
        if (!canonicalFound.isEmpty() && canonicalFound == QFileInfo(program).canonicalFilePath())
            return kProgramName;
    }
    return quoteExecArgument(program);
}

QByteArray XdgAutostartLoginItem::entryText(const QString& exec)
{
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Rizovo\n";
    text += "Comment=" + QStringLiteral("키패드 매크로와 Claude 사용량").toUtf8() + "\n";
    text += "Exec=" + exec.toUtf8() + "\n";
    // The same icon as the installed application entry, for session settings that list autostart items.
    text += "Icon=com.rizovo.Rizovo\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool XdgAutostartLoginItem::entryIsEnabled(const QByteArray& text)
{
    // Lines before any group header are outside the main group; an entry without either key is
    // enabled.
    bool inMainGroup = false;
    bool enabled = true;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Every other group, such as a desktop action, is skipped until [Desktop Entry] comes
            // again.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && isTrue(value))
            enabled = false;
        // Only the exact value "false" switches the entry off.
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            enabled = false;
    }
    return enabled;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    QFile file(entryPath());
    // A regular file only: reading a FIFO put there would block.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return Status::NotRegistered;
    // At most 64 KiB are read, and keys past that are not seen. A disabled entry reports the same
    // as a missing one.
    return entryIsEnabled(file.read(64 * 1024)) ? Status::Enabled : Status::NotRegistered;
}

bool XdgAutostartLoginItem::registerItem()
{
    const std::optional<QString> exec = execValue(m_program, m_pathVariable);
    if (!exec) {
        qCWarning(lcDesktop, "rizovo: the program's path cannot be written into an autostart entry");
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_dir))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText(*exec));
    // Nothing replaces the old file until commit succeeds; the old one, even if hidden, is then
    // replaced whole.
    return file.commit();
}

bool XdgAutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    // A dangling symbolic link fails exists() but is still removed; when there is no file at all,
    // the result is true.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}
