/*
 * Reads the [Desktop Entry] group of a desktop file into a DesktopEntry and turns its Exec value
 * into an argument list. read accepts only a regular file and passes at most 1 MiB of it to parse.
 * parse keeps the keys that launching and menus use and picks the Korean name. commandLine works
 * in two passes: first it resolves the key-file escapes, then it handles quoting, whitespace
 * splitting and field codes, expanding some codes from the name, path and icon that parse filled
 * in.
 */
#include "platform/linux/xdg/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A list value ("GNOME;KDE;"): the items without the empty ones.
QStringList listValue(const QString& value)
{
    // The items are not trimmed: "KDE;;GNOME;" gives ["KDE", "GNOME"].
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

DesktopEntry DesktopEntry::read(const QString& filePath)
{
    QFile file(filePath);
    // Any failure gives a default entry, with a null exec and an empty path.
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 1 MiB is read, so a longer file is cut off there.
    return parse(file.read(1 << 20), filePath);
}

// Keys outside [Desktop Entry] are ignored, including those in groups after it. A repeated key
// keeps its last value. Keys are compared whole, so localized keys other than Name[ko] and
// Name[ko_KR] are ignored. A line without '=', or one that starts with it, is skipped.
DesktopEntry DesktopEntry::parse(const QByteArray& contents, const QString& filePath)
{
    DesktopEntry entry;
    entry.path = filePath;
    bool inMainGroup = false;
    QString nameKo;
    QString nameKoKr;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The trimmed header must match exactly; "[Desktop Action new]" ends the main group.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // Only the exact text "true" sets NoDisplay or Hidden; "True" or "1" leaves them false.
        if (key == "Name")
            entry.name = value;
        else if (key == "Name[ko]")
            nameKo = value;
        else if (key == "Name[ko_KR]")
            nameKoKr = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "Type")
            entry.type = value;
        else if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "NoDisplay")
            entry.noDisplay = value == QLatin1String("true");
        else if (key == "Hidden")
            entry.hidden = value == QLatin1String("true");
        else if (key == "OnlyShowIn")
            entry.onlyShowIn = listValue(value);
        else if (key == "NotShowIn")
            entry.notShowIn = listValue(value);
    }
    // Name[ko_KR] wins over Name[ko] when both are present.
    entry.koreanName = nameKoKr.isEmpty() ? nameKo : nameKoKr;
    return entry;
}

QStringList DesktopEntry::commandLine() const
{
    // The value was read with the general escapes (\s \n \t \\) still in place; resolve them first.
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // A backslash before any other character, or at the end, is kept for the quoting pass. For
        // example, "echo \\$HOME" becomes "echo \$HOME" here, and the next pass then makes the
        // argument echo $HOME.
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar next = exec[i + 1];
            if (next == QLatin1Char('s')) {
                unescaped += QLatin1Char(' ');
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                unescaped += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('t')) {
                unescaped += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                unescaped += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                unescaped += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        unescaped += exec[i];
    }

    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool hasToken = false;
    bool fieldOnlyToken = true; // the token held only a file or URL field code: it disappears
    // A token made only of dropped field codes, such as "%U", vanishes. An empty quoted "" stays,
    // because the quote clears fieldOnlyToken.
    const auto endToken = [&] {
        if (hasToken && !(fieldOnlyToken && current.isEmpty()))
            arguments.append(current);
        current.clear();
        hasToken = false;
        fieldOnlyToken = true;
    };
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes, whitespace and % are literal, and a backslash escapes only " ` $ and
        // itself.
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < unescaped.size() &&
                       QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                current += unescaped[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            endToken();
            continue;
        }
        hasToken = true;
        // A quote may start in the middle of a token: ab"c d" gives the single argument "abc d".
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            fieldOnlyToken = false;
            continue;
        }
        // A % at the very end has no code after it, so it is kept as a plain character.
        if (c == QLatin1Char('%') && i + 1 < unescaped.size()) {
            const QChar code = unescaped[++i];
            switch (code.toLatin1()) {
            case '%':
                current += QLatin1Char('%');
                fieldOnlyToken = false;
                break;
            case 'c':
                current += name;
                fieldOnlyToken = false;
                break;
            case 'k':
                current += path;
                fieldOnlyToken = false;
                break;
            case 'i':
                // "--icon" goes into arguments at once, ahead of the token being built, and the
                // icon name joins the current token; with no Icon, the code simply disappears.
                if (!icon.isEmpty()) {
                    arguments.append(QStringLiteral("--icon"));
                    current += icon;
                    fieldOnlyToken = false;
                }
                break;
            default:
                break; // %f %F %u %U and the deprecated codes: nothing to pass
            }
            continue;
        }
        current += c;
        fieldOnlyToken = false;
    }
    // An unclosed quote makes the whole line malformed.
    if (inQuotes)
        return {};
    endToken();
    return arguments;
}
