/*
 * Backs the AI screen: a mode limited to "ai" and "macro", a subtitle chosen by mode, the deck
 * action catalog as nested maps for QML, and the raw value of the deck action bound to the
 * selected key. Both a change of selection and a change of bindings emit markedActionChanged.
 */
#include "screens/AiScreenModel.h"

#include <QVariantMap>

AiScreenModel::AiScreenModel(QObject* parent) : KeySelectionModel(parent)
{
    // Selecting another key changes which binding markedAction reads.
    connect(this, &KeySelectionModel::selectedChanged, this, &AiScreenModel::markedActionChanged);
}

void AiScreenModel::setMode(const QString& mode)
{
    // Any other text is ignored and the mode stays as it was.
    if (mode == m_mode || (mode != QLatin1String("ai") && mode != QLatin1String("macro")))
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

QString AiScreenModel::subtitle() const
{
    // Every mode other than "ai" gets the macro text; setMode only lets "macro" through.
    return m_mode == QLatin1String("ai") ? QStringLiteral("키를 고른 뒤, 그 키에 연결할 클로드 기능을 선택하세요")
                                         : QStringLiteral("키를 고른 뒤, 텍스트 입력이나 웹페이지 열기 같은 간단한 "
                                                          "작업을 연결하세요");
}

QVariantList AiScreenModel::deckCategories() const
{
    QVariantList categories;
    for (const RuraAction::Category category : RuraAction::allCategories()) {
        QVariantList actions;
        for (const RuraAction& action : RuraAction::actions(category)) {
            actions << QVariantMap{{QStringLiteral("rawValue"), action.rawValue()},
                                   {QStringLiteral("title"), action.title()},
                                   {QStringLiteral("detail"), action.detail()},
                                   {QStringLiteral("symbol"), action.symbol()}};
        }
        categories << QVariantMap{{QStringLiteral("rawValue"), RuraAction::rawValue(category)},
                                  {QStringLiteral("heading"), RuraAction::heading(category)},
                                  {QStringLiteral("actions"), actions}};
    }
    return categories;
}

QString AiScreenModel::markedAction() const
{
    const auto action = selectedAction();
    const RuraAction* deck = action ? action->ruraAction() : nullptr;
    // Empty when no action is bound or the bound action is not a deck action.
    return deck ? deck->rawValue() : QString();
}

void AiScreenModel::bindAction(const QString& rawValue)
{
    // An unknown raw value binds nothing and leaves the key's binding as it was.
    if (const auto action = RuraAction::fromRawValue(rawValue))
        bindSelected(KeyAction::rura(*action));
}
