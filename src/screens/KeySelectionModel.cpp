/*
 * Keeps the selected key position and derives the grid and card texts from the binding store
 * reached through the services. Subclasses fill their editors through loadFields and react to
 * store changes through onBindingsChanged. Both a services change and a selection change emit
 * their signals before calling loadFields, so the hook sees the new state.
 */
#include "screens/KeySelectionModel.h"

#include "bindings/KeyBindingStore.h"
#include "screens/BindingScreenServices.h"

KeySelectionModel::KeySelectionModel(QObject* parent) : QObject(parent) {}

KeySelectionModel::~KeySelectionModel() = default;

void KeySelectionModel::setServices(BindingScreenServices* services)
{
    if (services == m_services)
        return;
    // The old store's connections to this model are cut, so a replaced services object no longer
    // drives it.
    if (store())
        disconnect(store(), nullptr, this, nullptr);
    m_services = services;
    if (KeyBindingStore* s = store()) {
        // A store change refreshes the grid and card, then tells the subclass; loadFields is not
        // called here, so the editors are not reloaded.
        connect(s, &KeyBindingStore::bindingsChanged, this, [this] {
            Q_EMIT bindingsChanged();
            Q_EMIT cardChanged();
            onBindingsChanged();
        });
    }
    Q_EMIT servicesChanged();
    Q_EMIT bindingsChanged();
    Q_EMIT cardChanged();
    loadFields();
}

void KeySelectionModel::setSelected(int position)
{
    // Positions outside 1…16, and reselecting the current one, are ignored, so loadFields runs
    // only on an actual change.
    if (position < 1 || position > positionCount || position == m_selected)
        return;
    m_selected = position;
    Q_EMIT selectedChanged();
    Q_EMIT cardChanged();
    loadFields();
}

KeyBindingStore* KeySelectionModel::store() const
{
    return m_services ? &m_services->store() : nullptr;
}

std::optional<KeyAction> KeySelectionModel::selectedAction() const
{
    return store() ? store()->action(m_selected) : std::nullopt;
}

void KeySelectionModel::bindSelected(const KeyAction& action)
{
    if (KeyBindingStore* s = store())
        s->set(action, m_selected);
}

QStringList KeySelectionModel::cellSymbols() const
{
    QStringList symbols;
    for (int position = 1; position <= positionCount; ++position) {
        // Without a store every cell shows plus.
        const QString symbol = store() ? store()->symbolAt(position) : QString();
        symbols << (symbol.isEmpty() ? QStringLiteral("plus") : symbol);
    }
    return symbols;
}

QStringList KeySelectionModel::cellTitles() const
{
    QStringList titles;
    for (int position = 1; position <= positionCount; ++position)
        titles << (store() ? store()->titleAt(position) : QString());
    return titles;
}

bool KeySelectionModel::hasBinding() const
{
    return selectedAction().has_value();
}

QString KeySelectionModel::cardKey() const
{
    return QStringLiteral("키 %1").arg(m_selected);
}

QString KeySelectionModel::cardTitle() const
{
    return store() ? store()->titleAt(m_selected) : QString();
}

QString KeySelectionModel::cardKind() const
{
    const auto action = selectedAction();
    return action ? kindLabel(action->kind()) : QString();
}

QString KeySelectionModel::cardSymbol() const
{
    return store() ? store()->symbolAt(m_selected) : QString();
}

void KeySelectionModel::remove()
{
    if (KeyBindingStore* s = store())
        s->clear(m_selected);
}

QString KeySelectionModel::kindLabel(KeyAction::Kind kind)
{
    switch (kind) {
    case KeyAction::Kind::shortcut:
        return QStringLiteral("단축키");
    case KeyAction::Kind::rura:
        return QStringLiteral("AI 기능");
    case KeyAction::Kind::macro:
        return QStringLiteral("매크로");
    case KeyAction::Kind::link:
        return QStringLiteral("연결");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}
