#pragma once

#include "screens/AppTab.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>

/// The state of the window shell that outlives its views: the selected tab, which is also the tab the key
/// dispatch sees in front (a press handled after a click already sees the new tab), and where each tab's
/// screen is.
class ShellModel : public QObject
{
    Q_OBJECT
    /// The tabs in sidebar order, each a map of `rawValue`, `title` and `symbol`.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    /// Raw value of the selected tab.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged)

public:
    explicit ShellModel(QObject* parent = nullptr);

    QVariantList tabs() const;
    QString selection() const { return m_selection.rawValue(); }
    AppTab selectedTab() const { return m_selection; }
    QString selectionTitle() const { return m_selection.title(); }
    /// Selects the tab with raw value `raw`; unknown values are ignored.
    void setSelection(const QString& raw);
    void select(AppTab tab);

    /// The QML file of the screen of `raw`, or the placeholder page while that screen does not exist.
    Q_INVOKABLE QUrl screenUrl(const QString& raw) const;
    /// The title of the tab `raw` (empty for unknown values).
    Q_INVOKABLE QString titleOf(const QString& raw) const;
    /// A slider value with 0 to 2 fraction digits in the current locale, followed directly by `unit`.
    Q_INVOKABLE QString formatNumber(double value, const QString& unit) const;

    /// The QML type name of the screen of a tab ("TestView", …).
    static QString screenName(AppTab tab);
    /// Root of the QML module in the resources.
    static QString moduleRoot();

Q_SIGNALS:
    void selectionChanged();

private:
    AppTab m_selection = AppTab::test;
};
