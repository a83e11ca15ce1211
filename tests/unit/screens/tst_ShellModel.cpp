/*
 * Tests the shell model behind the tab sidebar: which tab is selected, the list of tabs, which QML
 * screen each tab loads, and how numbers with units are formatted. Each test builds its own
 * ShellModel, so no state carries over between tests.
 */
#include "screens/ShellModel.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

class TestShellModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionFollowsKnownTabsOnly()
    {
        ShellModel shell;
        QSignalSpy spy(&shell, &ShellModel::selectionChanged);
        // A new shell starts on the "test" tab.
        QCOMPARE(shell.selection(), QStringLiteral("test"));
        QCOMPARE(shell.selectedTab(), AppTab(AppTab::test));

        shell.setSelection(QStringLiteral("keycap"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(shell.selectedTab(), AppTab(AppTab::keycap));
        QCOMPARE(shell.selectionTitle(), QStringLiteral("키캡 매칭"));

        // Unknown or repeated values change nothing.
        shell.setSelection(QStringLiteral("nonsense"));
        // Setting the current value again emits nothing, so the count stays at one.
        shell.setSelection(QStringLiteral("keycap"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(shell.selection(), QStringLiteral("keycap"));
    }

    void tabsInSidebarOrder()
    {
        ShellModel shell;
        const QVariantList tabs = shell.tabs();
        // Eight tabs, each entry a map read here through its rawValue, title and symbol keys.
        QCOMPARE(tabs.size(), 8);
        QCOMPARE(tabs.first().toMap().value(QStringLiteral("rawValue")).toString(), QStringLiteral("test"));
        QCOMPARE(tabs.last().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("설정"));
        QCOMPARE(tabs.at(5).toMap().value(QStringLiteral("symbol")).toString(),
                 QStringLiteral("antenna.radiowaves.left.and.right"));
    }

    void screensFallBackToThePlaceholder()
    {
        ShellModel shell;
        for (const AppTab& tab : AppTab::allCases()) {
            // Every tab resolves to a qrc URL that names either its own screen file or the
            // placeholder. An unknown name falls back to the placeholder.
            const QUrl url = shell.screenUrl(tab.rawValue());
            QVERIFY2(url.scheme() == QLatin1String("qrc"), qPrintable(url.toString()));
            const QString file = url.fileName();
            QVERIFY2(file == ShellModel::screenName(tab) + QStringLiteral(".qml") ||
                         file == QStringLiteral("PlaceholderView.qml"),
                     qPrintable(file));
        }
        QCOMPARE(shell.screenUrl(QStringLiteral("nonsense")).fileName(), QStringLiteral("PlaceholderView.qml"));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // Up to two decimals are kept, trailing zeros are dropped and the unit is appended
        // verbatim: 2.3456 rounds to 2.35, and " px" keeps its leading space.
        QTest::newRow("whole") << 12.0 << "pt"
                               << "12pt";
        QTest::newRow("one digit") << 1.5 << "pt"
                                   << "1.5pt";
        QTest::newRow("two digits") << 0.25 << ""
                                    << "0.25";
        QTest::newRow("rounded to two") << 2.3456 << " px"
                                        << "2.35 px";
        QTest::newRow("zero") << 0.0 << "%"
                              << "0%";
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        // The C locale fixes '.' as the decimal point, and it is set before the model is built.
        QLocale::setDefault(QLocale::c());
        ShellModel shell;
        // QTEST reads the expected column itself, so that column is not fetched.
        QTEST(shell.formatNumber(value, unit), "expected");
    }
};

QTEST_GUILESS_MAIN(TestShellModel)
#include "tst_ShellModel.moc"
