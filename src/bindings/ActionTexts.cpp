/*
 * Builds the short titles and icon symbol names that screens show for bindings. `symbol` and the
 * three `title` overloads switch on the action's kind, and the KeyAction overload hands macros and
 * links to their own overloads. Those overloads share one separator, an address title that strips
 * web schemes and truncates, and an application title that prefers a desktop entry's own name from
 * the optional `names` callback. `lastPathComponent` is public and is also the fallback name for
 * applications and files.
 */
#include "bindings/ActionTexts.h"

#include "core/TextUtils.h"

namespace ActionTexts {
namespace {

// Goes between the kind word and the detail in every composed title.
const QString separator = QStringLiteral(" · ");

// Every "https://" and then every "http://" goes; capitals are left alone, as they are in the stored text.
QString withoutWebSchemes(QString address)
{
    address.remove(QStringLiteral("https://"), Qt::CaseSensitive);
    address.remove(QStringLiteral("http://"), Qt::CaseSensitive);
    return address;
}

QString addressTitle(const QString& prefix, const QString& address)
{
    return prefix + separator + TextUtils::truncatedWithEllipsis(withoutWebSchemes(address), 22);
}

QString applicationTitle(const QString& path, const ApplicationNames& names)
{
    // A desktop entry's file id ("org.gnome.Calculator") is no name for people; the entry's own name is.
    if (names && path.endsWith(QStringLiteral(".desktop"))) {
        // `names` is consulted only for ".desktop" paths; an empty or all-blank name falls through
        // to the file name.
        const std::optional<QString> name = names(path);
        if (name && !name->trimmed().isEmpty())
            return QStringLiteral("앱") + separator + *name;
    }
    // Example: "/usr/share/applications/org.gnome.Calculator.desktop" with no name from `names`
    // gives "org.gnome.Calculator", because only the last extension is dropped.
    return QStringLiteral("앱") + separator + lastPathComponent(path, false);
}

} // namespace

QString lastPathComponent(const QString& path, bool keepExtension)
{
    qsizetype end = path.size();
    // `end > 1` keeps one character, so "/a/b//" becomes "/a/b" and "///" becomes "/".
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    // lastIndexOf returns -1 when there is no slash, so "file.txt" is taken whole.
    QString name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
    if (!keepExtension) {
        // A leading dot names a hidden file, not an extension; a trailing dot leaves nothing to strip.
        const qsizetype dot = name.lastIndexOf(u'.');
        // ".bashrc" and "notes." stay unchanged; "a.tar.gz" becomes "a.tar".
        if (dot > 0 && dot < name.size() - 1)
            name.truncate(dot);
    }
    return name;
}

QString symbol(const KeyAction& action)
{
    // An unmatched kind leaves the switch and returns an empty string.
    switch (action.kind()) {
    case KeyAction::Kind::shortcut:
        return QStringLiteral("command");
    case KeyAction::Kind::rura:
        return action.ruraAction()->symbol();
    case KeyAction::Kind::macro:
        switch (action.macroAction()->kind()) {
        case MacroAction::Kind::typeText:
            return QStringLiteral("text.cursor");
        case MacroAction::Kind::openURL:
            return QStringLiteral("safari");
        case MacroAction::Kind::openApp:
            return QStringLiteral("app");
        }
        break;
    case KeyAction::Kind::link: {
        const LinkAction& link = *action.linkAction();
        switch (link.kind()) {
        case LinkAction::Kind::openApp:
            return QStringLiteral("app");
        case LinkAction::Kind::openURL:
            return QStringLiteral("safari");
        case LinkAction::Kind::openFile:
            return QStringLiteral("folder");
        case LinkAction::Kind::runScript:
            return QStringLiteral("wand.and.stars");
        case LinkAction::Kind::system:
            return link.systemAction().symbol();
        }
        break;
    }
    }
    return {};
}

QString title(const MacroAction& action, const ApplicationNames& names)
{
    switch (action.kind()) {
    case MacroAction::Kind::typeText: {
        QString text = action.text();
        // A CRLF pair is one line break (one character), so it becomes one space.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        return QStringLiteral("입력") + separator + TextUtils::truncatedWithEllipsis(text, 18);
    }
    case MacroAction::Kind::openURL:
        return addressTitle(QStringLiteral("열기"), action.text());
    case MacroAction::Kind::openApp:
        return applicationTitle(action.path(), names);
    }
    return {};
}

QString title(const LinkAction& action, const ApplicationNames& names)
{
    switch (action.kind()) {
    case LinkAction::Kind::openApp:
        return applicationTitle(action.path(), names);
    case LinkAction::Kind::openURL:
        return addressTitle(QStringLiteral("웹"), action.text());
    case LinkAction::Kind::openFile:
        // Files keep their extension, unlike applications.
        return QStringLiteral("열기") + separator + lastPathComponent(action.path(), true);
    case LinkAction::Kind::runScript:
        return QStringLiteral("스크립트") + separator + action.name();
    case LinkAction::Kind::system:
        return action.systemAction().title();
    }
    return {};
}

QString title(const KeyAction& action, const ApplicationNames& names)
{
    switch (action.kind()) {
    case KeyAction::Kind::shortcut:
        // The shortcut's stored display text is shown as it is.
        return action.shortcutKey()->display;
    case KeyAction::Kind::rura:
        return action.ruraAction()->title();
    case KeyAction::Kind::macro:
        return title(*action.macroAction(), names);
    case KeyAction::Kind::link:
        return title(*action.linkAction(), names);
    }
    return {};
}

} // namespace ActionTexts
