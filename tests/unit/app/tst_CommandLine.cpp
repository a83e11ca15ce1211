/*
 * Table-driven check of parseCommandLine. Each row gives an argument list with the mode, usage
 * flags, key position and error text it must produce. parse() compares mode, error and position
 * for every row, and compares the three usage flags only on rows whose mode is Usage.
 */
#include "app/CommandLine.h"

#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Mode>("mode");
        QTest::addColumn<QString>("flags"); // the usage flags that are set: "json", "waybar", "watch"
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("error");

        using M = CommandLine::Mode;
        QTest::newRow("app") << QStringList{} << M::App << "" << 0 << "";
        QTest::newRow("usage") << QStringList{"usage"} << M::Usage << "" << 0 << "";
        QTest::newRow("usage json") << QStringList{"usage", "--json"} << M::Usage << "json" << 0 << "";
        QTest::newRow("usage waybar") << QStringList{"usage", "--waybar"} << M::Usage << "waybar" << 0 << "";
        // parse tests each flag name with contains, so the order in this column does not matter:
        // "json watch" expects json and watch set and waybar clear.
        QTest::newRow("watch json") << QStringList{"usage", "--watch", "--json"} << M::Usage << "json watch" << 0 << "";
        QTest::newRow("waybar watch") << QStringList{"usage", "--waybar", "--watch"} << M::Usage << "waybar watch" << 0
                                      << "";
        // On Error rows the flags are not compared, so only the mode, the message and a position
        // of 0 are checked here.
        QTest::newRow("watch alone") << QStringList{"usage", "--watch"} << M::Error << "" << 0
                                     << "--watch needs --json or --waybar";
        QTest::newRow("json and waybar") << QStringList{"usage", "--json", "--waybar"} << M::Error << "" << 0
                                         << "'usage' takes either --json or --waybar, not both";
        QTest::newRow("usage unknown") << QStringList{"usage", "--text"} << M::Error << "" << 0
                                       << "unknown argument for 'usage': --text";
        QTest::newRow("press 1") << QStringList{"press", "1"} << M::Press << "" << 1 << "";
        QTest::newRow("press 16") << QStringList{"press", "16"} << M::Press << "" << 16 << "";
        // A leading zero is accepted, so "05" gives 5. A sign, a leading blank, a word, a value
        // beyond 32 bits or a missing position all give the same range message.
        QTest::newRow("press 05") << QStringList{"press", "05"} << M::Press << "" << 5 << "";
        const QString bad = QStringLiteral("position must be 1-16");
        QTest::newRow("press 0") << QStringList{"press", "0"} << M::Error << "" << 0 << bad;
        QTest::newRow("press 17") << QStringList{"press", "17"} << M::Error << "" << 0 << bad;
        QTest::newRow("press -1") << QStringList{"press", "-1"} << M::Error << "" << 0 << bad;
        QTest::newRow("press +5") << QStringList{"press", "+5"} << M::Error << "" << 0 << bad;
        QTest::newRow("press blank") << QStringList{"press", " 5"} << M::Error << "" << 0 << bad;
        QTest::newRow("press word") << QStringList{"press", "five"} << M::Error << "" << 0 << bad;
        QTest::newRow("press huge") << QStringList{"press", "4294967301"} << M::Error << "" << 0 << bad;
        QTest::newRow("press nothing") << QStringList{"press"} << M::Error << "" << 0 << bad;
        // A second value after a valid position is named in the error, and that row's position
        // must still be 0.
        QTest::newRow("press two") << QStringList{"press", "5", "6"} << M::Error << "" << 0
                                   << "unknown argument for 'press': 6";
        QTest::newRow("virtual keypad") << QStringList{"--virtual-keypad"} << M::App << "" << 0 << "";
        // "--press" looks like the command but carries dashes, so it is an unknown top-level
        // argument, unlike "--virtual-keypad", which still starts the app.
        QTest::newRow("unknown") << QStringList{"--press"} << M::Error << "" << 0 << "unknown argument: --press";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Mode, mode);
        QFETCH(QString, flags);
        QFETCH(int, position);
        QFETCH(QString, error);

        const CommandLine parsed = parseCommandLine(arguments);
        QCOMPARE(parsed.mode, mode);
        QCOMPARE(parsed.error, error);
        // Flags are compared only for Usage rows, since no other row says what the flags should
        // be.
        if (mode == CommandLine::Mode::Usage) {
            QCOMPARE(parsed.json, flags.contains(QLatin1String("json")));
            QCOMPARE(parsed.waybar, flags.contains(QLatin1String("waybar")));
            QCOMPARE(parsed.watch, flags.contains(QLatin1String("watch")));
        }
        // Position is compared on every row, so every row that is not a valid press must leave it
        // at 0.
        QCOMPARE(parsed.position, position);
    }
};

// QTEST_APPLESS_MAIN creates no application object; parsing is a plain function over a string
// list.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
