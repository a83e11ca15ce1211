#pragma once

#include "bindings/KeyAction.h"

#include <QObject>
#include <QPointer>

class KeyBindingStore;

/// The texts of the shortcuts screen's rows. Made in QML with the binding store:
/// `ShortcutsScreen { store: bindings }`.
class ShortcutsScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* store READ store WRITE setStore NOTIFY storeChanged)

public:
    explicit ShortcutsScreen(QObject* parent = nullptr);

    QObject* store() const;
    void setStore(QObject* store);

    /// The row's subtitle for a binding: "지정된 동작 없음" without one, "키보드 단축키를 전송해요" for a shortcut,
    /// else the kind, its title and " (단축키를 등록하면 대체돼요)". `title` is the binding's one-line title.
    static QString subtitle(const std::optional<KeyAction>& action, const QString& title);

    Q_INVOKABLE QString subtitleAt(int position) const;
    /// The display of `position`'s shortcut; empty when its binding is no shortcut.
    Q_INVOKABLE QString shortcutAt(int position) const;

Q_SIGNALS:
    void storeChanged();

private:
    QPointer<KeyBindingStore> m_store;
};
