#include "TestSettings.h"

#include <QSignalSpy>
#include <QTest>

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registeredDefaultsAreNotWritten()
    {
        TestSettings settings;
        auto defaults = settings.open();
        defaults->registerDefaults({{QStringLiteral("app.runInBackground"), true}});
        QCOMPARE(defaults->boolValue(QStringLiteral("app.runInBackground")), true);
        QVERIFY(!defaults->hasObject(QStringLiteral("app.runInBackground")));
        defaults->setBool(QStringLiteral("other"), false);
        QVERIFY(!settings.readFile().contains("runInBackground"));
    }

    void setWritesThroughAndSignals()
    {
        TestSettings settings;
        auto defaults = settings.open();
        QSignalSpy spy(defaults.get(), &UserDefaults::changed);
        defaults->setBool(QStringLiteral("BLEManager.autoReconnect"), false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("BLEManager.autoReconnect"));
        // A second reader sees the value at once: nothing waits for a batch.
        auto reader = settings.open();
        QVERIFY(reader->hasObject(QStringLiteral("BLEManager.autoReconnect")));
        QCOMPARE(reader->boolValue(QStringLiteral("BLEManager.autoReconnect"), true), false);
    }

    void dataValuesRoundTripAndAcceptStrings()
    {
        TestSettings settings;
        // As a user would write it by hand: a byte array form and a plain string form of the same JSON.
        settings.writeFile("[General]\n"
                           "KeyBindingStore.bindings=\"@ByteArray({\\\"3\\\":{\\\"rura\\\":{\\\"_0\\\":\\\"newChat\\\"}"
                           "},\\\"4\\\":{}})\"\n"
                           "BLEManager.keyMapping=\"{\\\"12\\\":1,\\\"3\\\":2}\"\n");
        auto defaults = settings.open();
        QCOMPARE(defaults->dataValue(QStringLiteral("KeyBindingStore.bindings")),
                 QByteArray(R"({"3":{"rura":{"_0":"newChat"}},"4":{}})"));
        QCOMPARE(defaults->dataValue(QStringLiteral("BLEManager.keyMapping")), QByteArray(R"({"12":1,"3":2})"));

        defaults->setData(QStringLiteral("KeyBindingStore.bindings"), QByteArray("{}"));
        QCOMPARE(settings.open()->dataValue(QStringLiteral("KeyBindingStore.bindings")), QByteArray("{}"));
        QVERIFY(settings.readFile().contains("@ByteArray({})"));
    }

    void typedGettersFallBackOnGarbage_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("expectedBool");
        QTest::addColumn<qint64>("expectedInt");
        QTest::newRow("true text") << QByteArray("true") << true << qint64(7);
        QTest::newRow("false text") << QByteArray("false") << false << qint64(7);
        QTest::newRow("number") << QByteArray("42") << true << qint64(42);
        QTest::newRow("zero") << QByteArray("0") << false << qint64(0);
        QTest::newRow("garbage") << QByteArray("\\x1\\x2zz") << true << qint64(7);
        QTest::newRow("empty") << QByteArray("") << true << qint64(7);
    }

    void typedGettersFallBackOnGarbage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, expectedBool);
        QFETCH(qint64, expectedInt);
        TestSettings settings;
        settings.writeFile("[General]\nflag=" + stored + "\ncount=" + stored + "\n");
        auto defaults = settings.open();
        defaults->registerDefaults({{QStringLiteral("flag"), true}, {QStringLiteral("count"), 7}});
        QCOMPARE(defaults->boolValue(QStringLiteral("flag")), expectedBool);
        QCOMPARE(defaults->intValue(QStringLiteral("count")), expectedInt);
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
