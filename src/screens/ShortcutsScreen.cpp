/*
 * Turns a position's binding in the store into the two texts of a shortcuts row. subtitleAt feeds
 * the store's action and title to the static subtitle rule, and shortcutAt reads the shortcut's
 * display text. While no store is set they give the no-binding subtitle and an empty string.
 */
#include "screens/ShortcutsScreen.h"

#include "bindings/KeyBindingStore.h"

ShortcutsScreen::ShortcutsScreen(QObject* parent) : QObject(parent) {}

QObject* ShortcutsScreen::store() const
{
    return m_store;
}

void ShortcutsScreen::setStore(QObject* store)
{
    // Any object that is not a KeyBindingStore casts to null, so setting one clears the store;
    // storeChanged is emitted only when the typed pointer really changes.
    auto* typed = qobject_cast<KeyBindingStore*>(store);
    if (typed == m_store)
        return;
    m_store = typed;
    Q_EMIT storeChanged();
}

QString ShortcutsScreen::subtitle(const std::optional<KeyAction>& action, const QString& title)
{
    if (!action)
        return QStringLiteral("지정된 동작 없음");
    const QString replaced = QStringLiteral(" (단축키를 등록하면 대체돼요)");
    switch (action->kind()) {
    case KeyAction::Kind::shortcut:
        return QStringLiteral("키보드 단축키를 전송해요");
    case KeyAction::Kind::rura:
        return QStringLiteral("AI 기능 · ") + title + replaced;
    case KeyAction::Kind::macro:
        return QStringLiteral("매크로 · ") + title + replaced;
    case KeyAction::Kind::link:
        return QStringLiteral("연결 · ") + title + replaced;
    }
    return {};
}

QString ShortcutsScreen::subtitleAt(int position) const
{
    if (!m_store)
        return subtitle(std::nullopt, {});
    return subtitle(m_store->action(position), m_store->titleAt(position));
}

QString ShortcutsScreen::shortcutAt(int position) const
{
    if (!m_store)
        return {};
    const std::optional<KeyAction> action = m_store->action(position);
    const ShortcutKey* key = action ? action->shortcutKey() : nullptr;
    return key ? key->display : QString();
}
