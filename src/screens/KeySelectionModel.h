#pragma once

#include "bindings/KeyAction.h"
#include "screens/BindingScreenServices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class KeyBindingStore;

/// The key grid and the binding card that the links and AI screens share: the selected position (1 to 16),
/// the symbol of every cell, and the card of the selected position (title, kind label, symbol, "연결 해제").
/// The screens' models build on it; each lives as long as its view, so a view built afresh starts at key 1.
class KeySelectionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BindingScreenServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    /// The symbol of each position 1 to 16 in order: its binding's, or "plus" without one.
    Q_PROPERTY(QStringList cellSymbols READ cellSymbols NOTIFY bindingsChanged)
    /// The title of each position's binding in order; empty without one.
    Q_PROPERTY(QStringList cellTitles READ cellTitles NOTIFY bindingsChanged)
    Q_PROPERTY(bool hasBinding READ hasBinding NOTIFY cardChanged)
    /// "키 " and the selected position.
    Q_PROPERTY(QString cardKey READ cardKey NOTIFY selectedChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY cardChanged)
    /// "단축키", "AI 기능", "매크로" or "연결"; empty without a binding.
    Q_PROPERTY(QString cardKind READ cardKind NOTIFY cardChanged)
    Q_PROPERTY(QString cardSymbol READ cardSymbol NOTIFY cardChanged)

public:
    static constexpr int positionCount = 16;

    explicit KeySelectionModel(QObject* parent = nullptr);
    ~KeySelectionModel() override;

    BindingScreenServices* services() const { return m_services; }
    /// Connects the model to the store and loads the fields of the selected position.
    void setServices(BindingScreenServices* services);

    int selected() const { return m_selected; }
    /// Selects `position` (ignored outside 1 to 16); a change loads the editors' fields.
    void setSelected(int position);

    QStringList cellSymbols() const;
    QStringList cellTitles() const;
    bool hasBinding() const;
    QString cardKey() const;
    QString cardTitle() const;
    QString cardKind() const;
    QString cardSymbol() const;

    /// Removes the binding of the selected position.
    Q_INVOKABLE void remove();

    /// The label a screen shows for the kind of a bound value.
    static QString kindLabel(KeyAction::Kind kind);

Q_SIGNALS:
    void servicesChanged();
    void selectedChanged();
    void bindingsChanged();
    void cardChanged();

protected:
    /// The binding store; null until the services are set.
    KeyBindingStore* store() const;
    std::optional<KeyAction> selectedAction() const;
    /// Binds `action` to the selected position, replacing what was there.
    void bindSelected(const KeyAction& action);
    /// Loads the editors from the binding of the selected position: when the services arrive and whenever the
    /// selection changes, and only then.
    virtual void loadFields() {}
    /// The bindings changed (a mark may move).
    virtual void onBindingsChanged() {}

private:
    QPointer<BindingScreenServices> m_services;
    int m_selected = 1;
};
