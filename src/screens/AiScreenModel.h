#pragma once

#include "screens/KeySelectionModel.h"

#include <QVariantList>

/// The AI screen ("AI 기능 연결"): the mode picker and the deck list, whose rows bind the selected key at once.
/// The macro editor of the mode "매크로" is a `MacroEditorModel` of its own, for the selected position.
class AiScreenModel : public KeySelectionModel
{
    Q_OBJECT
    /// "ai" or "macro".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
    /// The categories in order, each { heading, actions: [{ rawValue, title, detail, symbol }] }.
    Q_PROPERTY(QVariantList deckCategories READ deckCategories CONSTANT)
    /// The raw value of the deck action bound to the selected key; empty when it holds none.
    Q_PROPERTY(QString markedAction READ markedAction NOTIFY markedActionChanged)

public:
    explicit AiScreenModel(QObject* parent = nullptr);

    QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    QString subtitle() const;
    QVariantList deckCategories() const;
    QString markedAction() const;

    /// Binds the deck action `rawValue` to the selected key, replacing whatever was bound.
    Q_INVOKABLE void bindAction(const QString& rawValue);

Q_SIGNALS:
    void modeChanged();
    void markedActionChanged();

protected:
    void onBindingsChanged() override { Q_EMIT markedActionChanged(); }

private:
    QString m_mode = QStringLiteral("ai");
};
