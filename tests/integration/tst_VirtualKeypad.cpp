#include "TestTimeouts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

/// Runs the built `rizovo --virtual-keypad` with the given standard input and no display.
class TestVirtualKeypad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsEachValidPressAndQuits_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray fivePresses = "Key pressed: 5\nKey pressed: 7\nKey pressed: 3\nKey pressed: -1\n"
                                       "Key pressed: 0\n";
        QTest::newRow("pipe") << "pipe" << QByteArray("5\n 7 \n+3\n-1\n0\n5x\n1.5\n0x05\n\n\n") << fivePresses;
        QTest::newRow("regular file") << "file" << QByteArray("5\n 7 \n+3\n-1\n0\n5x\n1.5\n0x05\n\n\n") << fivePresses;
        QTest::newRow("empty pipe") << "pipe" << QByteArray() << QByteArray();
        QTest::newRow("/dev/null") << "null" << QByteArray() << QByteArray();
        QTest::newRow("last line without line feed")
            << "file" << QByteArray("4\n9") << QByteArray("Key pressed: 4\nKey pressed: 9\n");
        QTest::newRow("CR LF lines") << "pipe" << QByteArray("1\r\n2\r\n")
                                     << QByteArray("Key pressed: 1\nKey pressed: 2\n");
        // More output than a pipe holds: every line arrives, in order, before the run ends.
        QByteArray manyIn, manyOut;
        for (int raw = 1; raw <= 5000; ++raw) {
            manyIn += QByteArray::number(raw) + '\n';
            manyOut += "Key pressed: " + QByteArray::number(raw) + '\n';
        }
        QTest::newRow("more than a pipe holds") << "pipe" << manyIn << manyOut;
        // Lines up to 1 KiB are payloads (white space around the number is allowed); longer ones are dropped.
        QTest::newRow("a line of 1 KiB") << "pipe" << QByteArray(1023, ' ') + "5\n" << QByteArray("Key pressed: 5\n");
        QTest::newRow("a line over 1 KiB is dropped") << "pipe" << QByteArray(1024, ' ') + "6\n8\n"
                                                      << QByteArray("Key pressed: 8\n");
    }

    void printsEachValidPressAndQuits()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        if (qEnvironmentVariable("RIZOVO_BINARY").isEmpty())
            QSKIP("RIZOVO_BINARY is not set");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess process;
        prepare(process, home);
        QTemporaryFile file;
        if (source == QLatin1String("file")) {
            QVERIFY(file.open());
            file.write(input);
            file.flush();
            process.setStandardInputFile(file.fileName());
        } else if (source == QLatin1String("null")) {
            process.setStandardInputFile(QProcess::nullDevice());
        }
        process.start();
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        if (source == QLatin1String("pipe")) {
            process.write(input);
            process.closeWriteChannel();
        }
        const bool finished = process.waitForFinished(testTimeout(120000));
        if (!finished)
            process.kill();
        QVERIFY2(finished, process.readAllStandardError().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), expected);
    }

    // `… | rizovo --virtual-keypad | head -c 3`: the reader goes after three bytes; the "Key pressed" lines stop
    // and nothing else does: the run ends when its input does, with status 0.
    void closedStandardOutputEndsOnlyTheLines()
    {
        if (qEnvironmentVariable("RIZOVO_BINARY").isEmpty())
            QSKIP("RIZOVO_BINARY is not set");
        QTemporaryDir home;
        QProcess rizovo;
        QProcess head;
        prepare(rizovo, home);
        rizovo.setStandardOutputProcess(&head);
        head.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("3")});
        rizovo.start();
        QVERIFY(head.waitForStarted() && rizovo.waitForStarted());
        rizovo.write("5\n");
        // QProcess writes from its own event processing; waiting on `head` alone would never send the line.
        QVERIFY(rizovo.waitForBytesWritten(testTimeout()));
        QVERIFY(head.waitForFinished(testTimeout(60000)));
        QCOMPARE(head.readAllStandardOutput(), QByteArray("Key"));
        // Lines after the reader has gone.
        for (int i = 0; i < 2000; ++i)
            rizovo.write("5\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(60000)), rizovo.readAllStandardError().constData());
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 0);
    }

    // Input without line feeds costs no more than the longest line kept, and says so once.
    void longLinesAreDroppedWithOneWarning()
    {
        if (qEnvironmentVariable("RIZOVO_BINARY").isEmpty())
            QSKIP("RIZOVO_BINARY is not set");
        QTemporaryDir home;
        QProcess process;
        prepare(process, home);
        process.start();
        QVERIFY(process.waitForStarted());
        for (int line = 0; line < 3; ++line)
            process.write(QByteArray(4 * 1024 * 1024, '7') + "\n");
        process.write("5\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(testTimeout(120000)));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("Key pressed: 5\n"));
        QCOMPARE(process.readAllStandardError().count("longer than 1024 bytes was dropped"), 1);
    }

private:
    /// `rizovo --virtual-keypad` with no display at all (it must choose the offscreen platform by itself) and a
    /// private home.
    static void prepare(QProcess& process, const QTemporaryDir& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(environment);
        process.setProgram(qEnvironmentVariable("RIZOVO_BINARY"));
        process.setArguments({QStringLiteral("--virtual-keypad")});
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeypad)
#include "tst_VirtualKeypad.moc"
