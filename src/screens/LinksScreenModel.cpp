/*
 * Backs the links screen on top of KeySelectionModel: loadFields fills the kind and the editor
 * fields from the selected key's link, and the connect and bind methods turn those fields into a
 * KeyAction link passed to bindSelected. Selection changes and binding changes both surface as
 * marksChanged, so markedScript and markedSystem are read again. The script list receives the
 * services and reloads each time servicesChanged fires, and its name changes refresh focusScripts.
 * System action rows come from the SystemAction groups, with a support check against the current
 * desktop.
 */
#include "screens/LinksScreenModel.h"

#include "bindings/ActionTexts.h"
#include "bindings/SystemAction.h"
#include "core/BuildConfig.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/FileChooser.h"
#include "screens/BindingScreenServices.h"

#include <QVariantMap>

namespace {

// Maps each group to its heading; a value the switch does not list gets an empty heading.
QString groupHeading(SystemAction::Group group)
{
    switch (group) {
    case SystemAction::Group::focus:
        return QStringLiteral("방해금지");
    case SystemAction::Group::display:
        return QStringLiteral("화면");
    case SystemAction::Group::sound:
        return QStringLiteral("소리");
    case SystemAction::Group::capture:
        return QStringLiteral("캡처");
    }
    return {};
}

} // namespace

LinksScreenModel::LinksScreenModel(QObject* parent) : KeySelectionModel(parent)
{
    // The marks depend on the selected key, so a selection change must also refresh them.
    connect(this, &KeySelectionModel::selectedChanged, this, &LinksScreenModel::marksChanged);
    connect(&m_scripts, &ScriptList::namesChanged, this, &LinksScreenModel::focusScriptsChanged);
    // The list is loaded when the screen is shown, that is when the services arrive.
    connect(this, &KeySelectionModel::servicesChanged, this, [this] {
        // Runs again on every change of services, so a new set of services hands the list its
        // services and reloads the names.
        m_scripts.setServices(services());
        m_scripts.reload();
    });
}

const QStringList& LinksScreenModel::kinds()
{
    // The only kinds setKind accepts; any other string is ignored.
    static const QStringList list{QStringLiteral("app"), QStringLiteral("web"), QStringLiteral("file"),
                                  QStringLiteral("shortcut"), QStringLiteral("system")};
    return list;
}

const QStringList& LinksScreenModel::focusScriptNames()
{
    // Built once, on the first call, from the scriptName of the Focus on and Focus off actions.
    static const QStringList names{SystemAction(SystemAction::focusOn).scriptName(),
                                   SystemAction(SystemAction::focusOff).scriptName()};
    return names;
}

void LinksScreenModel::setKind(const QString& kind)
{
    // An unknown kind such as "macro" leaves the current kind and emits nothing.
    if (kind == m_kind || !kinds().contains(kind))
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void LinksScreenModel::setAppPath(const QString& path)
{
    if (path.isEmpty() || path == m_appPath)
        return;
    m_appPath = path;
    Q_EMIT appPathChanged();
}

QString LinksScreenModel::appName() const
{
    if (m_appPath.isEmpty())
        return {};
    // Prefers the desktop's name for the application; without services, or when the desktop gives
    // none, it falls back to the path's last component.
    if (services()) {
        if (const auto name = services()->desktop().applicationName(m_appPath))
            return *name;
    }
    return ActionTexts::lastPathComponent(m_appPath, false);
}

QString LinksScreenModel::appIcon() const
{
    // The icon URL comes from a static helper, so it works even before services arrive.
    return m_appPath.isEmpty() ? QString() : BindingScreenServices::fileIconUrl(m_appPath);
}

QString LinksScreenModel::urlPlaceholder()
{
    return QStringLiteral("예: https://") + QLatin1String(BuildConfig::assistantWebHost);
}

void LinksScreenModel::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void LinksScreenModel::setFilePath(const QString& path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    Q_EMIT filePathChanged();
}

QString LinksScreenModel::fileName() const
{
    return m_filePath.isEmpty() ? QString() : ActionTexts::lastPathComponent(m_filePath, true);
}

QString LinksScreenModel::fileIcon() const
{
    return m_filePath.isEmpty() ? QString() : BindingScreenServices::fileIconUrl(m_filePath);
}

QString LinksScreenModel::connectLabel() const
{
    // The label follows selected(); the header ties it to selectedChanged.
    return QStringLiteral("키 %1에 연결").arg(selected());
}

QString LinksScreenModel::markedScript() const
{
    const auto action = selectedAction();
    const LinkAction* link = action ? action->linkAction() : nullptr;
    // Only a runScript link yields a name; no binding, or a link of another kind, gives an empty
    // string so no script row is marked.
    return link && link->kind() == LinkAction::Kind::runScript ? link->name() : QString();
}

QString LinksScreenModel::markedSystem() const
{
    const auto action = selectedAction();
    const LinkAction* link = action ? action->linkAction() : nullptr;
    return link && link->kind() == LinkAction::Kind::system ? link->systemAction().rawValue() : QString();
}

QString LinksScreenModel::unsupportedDetail()
{
    return QStringLiteral("이 데스크톱에서는 지원하지 않아요");
}

QVariantList LinksScreenModel::systemGroups() const
{
    QVariantList groups;
    for (const SystemAction::Group group : SystemAction::allGroups()) {
        QVariantList actions;
        for (const SystemAction& action : SystemAction::actions(group)) {
            // A row the desktop cannot do says so, and stays bindable (the binding may move to another desktop).
            const bool supported = !services() || services()->supportsSystemAction(action.rawValue());
            actions << QVariantMap{{QStringLiteral("rawValue"), action.rawValue()},
                                   {QStringLiteral("title"), action.title()},
                                   {QStringLiteral("detail"), supported ? action.detail() : unsupportedDetail()},
                                   {QStringLiteral("symbol"), action.symbol()}};
        }
        // Groups follow the order of SystemAction::allGroups, and each carries its raw value for
        // the view.
        groups << QVariantMap{{QStringLiteral("rawValue"), SystemAction::rawValue(group)},
                              {QStringLiteral("heading"), groupHeading(group)},
                              {QStringLiteral("actions"), actions}};
    }
    return groups;
}

QVariantList LinksScreenModel::focusScripts() const
{
    QVariantList rows;
    const QStringList names = m_scripts.names();
    // The found flag needs the exact name in the loaded list; before the first reload no name is
    // found.
    for (const QString& name : focusScriptNames())
        rows << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("found"), names.contains(name)}};
    return rows;
}

void LinksScreenModel::loadFields()
{
    // Clears every field first so values from the previously selected key do not carry over; the
    // app path is cleared directly because setAppPath ignores an empty path.
    setUrl({});
    setFilePath({});
    if (!m_appPath.isEmpty()) {
        m_appPath.clear();
        Q_EMIT appPathChanged();
    }
    const auto action = selectedAction();
    const LinkAction* link = action ? action->linkAction() : nullptr;
    if (!link)
        return; // no binding, or one of another kind: the kind stays
    switch (link->kind()) {
    case LinkAction::Kind::openApp:
        setKind(QStringLiteral("app"));
        setAppPath(link->path());
        break;
    case LinkAction::Kind::openURL:
        setKind(QStringLiteral("web"));
        setUrl(link->text());
        break;
    case LinkAction::Kind::openFile:
        setKind(QStringLiteral("file"));
        setFilePath(link->path());
        break;
    // Scripts and system actions have no editor fields to fill; their rows are marked through
    // markedScript and markedSystem.
    case LinkAction::Kind::runScript:
        setKind(QStringLiteral("shortcut"));
        break;
    case LinkAction::Kind::system:
        setKind(QStringLiteral("system"));
        break;
    }
}

void LinksScreenModel::connectApp()
{
    // The guard keeps an empty editor from binding anything.
    if (canConnectApp())
        bindSelected(KeyAction::link(LinkAction::openApp(m_appPath)));
}

void LinksScreenModel::connectWeb()
{
    // For example, " example.com " binds "example.com", while an address of only spaces fails
    // canConnectWeb and binds nothing.
    if (canConnectWeb())
        bindSelected(KeyAction::link(LinkAction::openURL(m_url.trimmed())));
}

void LinksScreenModel::connectFile()
{
    if (canConnectFile())
        bindSelected(KeyAction::link(LinkAction::openFile(m_filePath)));
}

void LinksScreenModel::chooseFile()
{
    choose(false);
}

void LinksScreenModel::chooseFolder()
{
    choose(true);
}

void LinksScreenModel::choose(bool folder)
{
    // Without services there is no chooser, so nothing opens.
    if (!services())
        return;
    FileChooser::Request request;
    // Files and folders both land in the same file field and bind as openFile.
    request.kind = folder ? FileChooser::Kind::Folder : FileChooser::Kind::File;
    request.message =
        folder ? QStringLiteral("키에 연결할 폴더를 선택하세요") : QStringLiteral("키에 연결할 파일을 선택하세요");
    request.acceptLabel = QStringLiteral("선택");
    // A cancelled chooser answers with an empty path and leaves the field as it was.
    services()->fileChooser().choose(request, this, [this](const QString& path) {
        if (!path.isEmpty())
            setFilePath(path);
    });
}

void LinksScreenModel::bindScript(const QString& name)
{
    // An empty name binds nothing.
    if (!name.isEmpty())
        bindSelected(KeyAction::link(LinkAction::runScript(name)));
}

void LinksScreenModel::bindSystem(const QString& rawValue)
{
    // A raw value that names no system action binds nothing.
    if (const auto action = SystemAction::fromRawValue(rawValue))
        bindSelected(KeyAction::link(LinkAction::system(*action)));
}

void LinksScreenModel::copyName(const QString& name)
{
    // Without services nothing is copied.
    if (services())
        services()->clipboard().setText(name);
}

void LinksScreenModel::openScriptsFolder()
{
    // Without services nothing is opened.
    if (services())
        services()->openScriptsFolder();
}
