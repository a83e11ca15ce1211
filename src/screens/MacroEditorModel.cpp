/*
 * Edits the macro bound to one position: load clears the fields and refills them from the store's
 * action at m_position, and connectMacro builds a MacroAction of the current kind and writes it to
 * the store. setServices and setPosition both end in load, so the fields reflect the new store or
 * position. The store is reached only through the services, and its bindingsChanged is forwarded
 * as hasMacroChanged. canConnectChanged is a forward of the four field signals it depends on, so
 * it can fire when the value stays the same.
 */
#include "screens/MacroEditorModel.h"

#include "bindings/ActionTexts.h"
#include "bindings/KeyBindingStore.h"
#include "core/BuildConfig.h"
#include "platform/Desktop.h"
#include "screens/BindingScreenServices.h"

MacroEditorModel::MacroEditorModel(QObject* parent) : QObject(parent)
{
    // canConnect reads kind, text, url and appPath, so any of their signals re-announces it;
    // pressReturn is not among them because canConnect never reads it.
    for (const auto signal : {&MacroEditorModel::kindChanged, &MacroEditorModel::textChanged,
                              &MacroEditorModel::urlChanged, &MacroEditorModel::appPathChanged})
        connect(this, signal, this, &MacroEditorModel::canConnectChanged);
    // hasMacro depends on the position, so a position change re-announces it.
    connect(this, &MacroEditorModel::positionChanged, this, &MacroEditorModel::hasMacroChanged);
}

const QStringList& MacroEditorModel::kinds()
{
    static const QStringList list{QStringLiteral("text"), QStringLiteral("url"), QStringLiteral("app")};
    return list;
}

KeyBindingStore* MacroEditorModel::store() const
{
    // Null while no services are set, or once they are destroyed, since m_services is a QPointer;
    // every caller checks for that.
    return m_services ? &m_services->store() : nullptr;
}

void MacroEditorModel::setServices(BindingScreenServices* services)
{
    if (services == m_services)
        return;
    // Detaches from the old store before switching, so its binding changes no longer reach this
    // editor.
    if (store())
        disconnect(store(), nullptr, this, nullptr);
    m_services = services;
    if (KeyBindingStore* s = store())
        connect(s, &KeyBindingStore::bindingsChanged, this, &MacroEditorModel::hasMacroChanged);
    Q_EMIT servicesChanged();
    // The new store may hold a different binding, so hasMacro is re-announced and the fields are
    // reloaded.
    Q_EMIT hasMacroChanged();
    load();
}

void MacroEditorModel::setPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
    load();
}

QString MacroEditorModel::heading() const
{
    return QStringLiteral("키 %1에 연결할 매크로").arg(m_position);
}

void MacroEditorModel::setKind(const QString& kind)
{
    if (kind == m_kind || !kinds().contains(kind))
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void MacroEditorModel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void MacroEditorModel::setPressReturn(bool on)
{
    if (on == m_pressReturn)
        return;
    m_pressReturn = on;
    Q_EMIT pressReturnChanged();
}

QString MacroEditorModel::urlPlaceholder()
{
    return QStringLiteral("예: https://") + QLatin1String(BuildConfig::assistantWebHost);
}

void MacroEditorModel::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void MacroEditorModel::setAppPath(const QString& path)
{
    // An empty path is ignored, which is why load clears m_appPath directly.
    if (path.isEmpty() || path == m_appPath)
        return;
    m_appPath = path;
    Q_EMIT appPathChanged();
}

QString MacroEditorModel::appName() const
{
    if (m_appPath.isEmpty())
        return {};
    if (m_services) {
        if (const auto name = m_services->desktop().applicationName(m_appPath))
            return *name;
    }
    return ActionTexts::lastPathComponent(m_appPath, false);
}

QString MacroEditorModel::appIcon() const
{
    return m_appPath.isEmpty() ? QString() : BindingScreenServices::fileIconUrl(m_appPath);
}

bool MacroEditorModel::canConnect() const
{
    // Text counts as typed, so a single space allows a connect; the address is trimmed first, so
    // only spaces do not.
    if (m_kind == QLatin1String("text"))
        return !m_text.isEmpty();
    if (m_kind == QLatin1String("url"))
        return !m_url.trimmed().isEmpty();
    // Any kind other than text or url is treated as app; setKind admits only those three.
    return !m_appPath.isEmpty();
}

bool MacroEditorModel::hasMacro() const
{
    // Without a store, or with a binding that is not a macro, the answer is false.
    const auto action = store() ? store()->action(m_position) : std::nullopt;
    return action && action->macroAction();
}

void MacroEditorModel::load()
{
    setText({});
    setPressReturn(false);
    setUrl({});
    // Cleared directly because setAppPath treats an empty path as a cancel and would keep the old
    // one.
    if (!m_appPath.isEmpty()) {
        m_appPath.clear();
        Q_EMIT appPathChanged();
    }
    const auto action = store() ? store()->action(m_position) : std::nullopt;
    const MacroAction* macro = action ? action->macroAction() : nullptr;
    if (!macro)
        return; // another binding or none: the kind stays
    switch (macro->kind()) {
    case MacroAction::Kind::typeText:
        setKind(QStringLiteral("text"));
        setText(macro->text());
        setPressReturn(macro->pressReturn());
        break;
    case MacroAction::Kind::openURL:
        setKind(QStringLiteral("url"));
        setUrl(macro->text());
        break;
    case MacroAction::Kind::openApp:
        setKind(QStringLiteral("app"));
        setAppPath(macro->path());
        break;
    }
}

void MacroEditorModel::connectMacro()
{
    KeyBindingStore* s = store();
    // Does nothing without a store or while the current kind's input is missing.
    if (!s || !canConnect())
        return;
    MacroAction macro;
    if (m_kind == QLatin1String("text"))
        macro = MacroAction::typeText(m_text, m_pressReturn);
    else if (m_kind == QLatin1String("url"))
        macro = MacroAction::openURL(m_url.trimmed());
    else
        macro = MacroAction::openApp(m_appPath);
    s->set(KeyAction::macro(macro), m_position);
}

void MacroEditorModel::remove()
{
    // Clears the position only when it holds a macro; hasMacro being true also means the store
    // exists.
    if (hasMacro())
        store()->clear(m_position);
}
