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
    }

    void printsEachValidPressAndQuits()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QString binary = qEnvironmentVariable("RIZOVO_BINARY");
        if (binary.isEmpty())
            QSKIP("RIZOVO_BINARY is not set");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display at all: the application must choose the offscreen platform by itself.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(binary);
        process.setArguments({QStringLiteral("--virtual-keypad")});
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
};

QTEST_GUILESS_MAIN(TestVirtualKeypad)
#include "tst_VirtualKeypad.moc"
