/*
 * Keeps the selected AppTab and answers QML's questions about tabs by raw value. Unknown raw
 * values are ignored on selection, give an empty title and map to the placeholder screen. Screen
 * files are found by searching the module's resource tree for the tab's type name.
 */
#include "screens/ShellModel.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

ShellModel::ShellModel(QObject* parent) : QObject(parent) {}

QVariantList ShellModel::tabs() const
{
    QVariantList result;
    // The list follows AppTab::allCases, which sets the sidebar order.
    for (const AppTab& tab : AppTab::allCases()) {
        result << QVariantMap{{QStringLiteral("rawValue"), tab.rawValue()},
                              {QStringLiteral("title"), tab.title()},
                              {QStringLiteral("symbol"), tab.symbol()}};
    }
    return result;
}

void ShellModel::setSelection(const QString& raw)
{
    if (const auto tab = AppTab::fromRawValue(raw))
        select(*tab);
}

void ShellModel::select(AppTab tab)
{
    // Selecting the tab already shown emits nothing.
    if (tab == m_selection)
        return;
    m_selection = tab;
    Q_EMIT selectionChanged();
}

QString ShellModel::screenName(AppTab tab)
{
    switch (tab.value()) {
    case AppTab::test:
        return QStringLiteral("TestView");
    case AppTab::shortcuts:
        return QStringLiteral("ShortcutsView");
    case AppTab::links:
        return QStringLiteral("LinksView");
    case AppTab::ai:
        return QStringLiteral("AIView");
    case AppTab::keycap:
        return QStringLiteral("KeycapMatchView");
    case AppTab::devices:
        return QStringLiteral("DevicesView");
    case AppTab::menuBar:
        return QStringLiteral("MenuBarView");
    case AppTab::settings:
        return QStringLiteral("SettingsView");
    }
    // Reached only for a value no case above lists.
    return {};
}

QString ShellModel::moduleRoot()
{
    return QStringLiteral(":/qt/qml/Rizovo");
}

QUrl ShellModel::screenUrl(const QString& raw) const
{
    const auto tab = AppTab::fromRawValue(raw);
    if (tab) {
        // A screen may live in its own folder of the module; look for its file anywhere below the root.
        const QString fileName = screenName(*tab) + QStringLiteral(".qml");
        // The search covers every subfolder, and the first match the iterator yields is used. Its
        // path starts with ":/qt/qml/Rizovo", so prefixing "qrc" gives a URL such as
        // "qrc:/qt/qml/Rizovo/…/TestView.qml".
        QDirIterator it(moduleRoot(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            return QUrl(QStringLiteral("qrc") + it.next());
    }
    // Covers both an unknown raw value and a screen whose file is not in the resources.
    return QUrl(QStringLiteral("qrc%1/PlaceholderView.qml").arg(moduleRoot()));
}

QString ShellModel::titleOf(const QString& raw) const
{
    const auto tab = AppTab::fromRawValue(raw);
    return tab ? tab->title() : QString();
}

QString ShellModel::formatNumber(double value, const QString& unit) const
{
    // Formats with exactly two fraction digits first, then trims. For example 1.5 with "ms" gives
    // "1.50", then "1.5ms", and 3 gives "3.00", then "3.", then "3".
    QString text = QLocale().toString(value, 'f', 2);
    const QString point = QLocale().decimalPoint();
    // Zeros are chopped only when a decimal point is present, so the zeros of a whole number such
    // as "100" are never removed.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text + unit;
}
