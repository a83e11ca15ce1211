/*
 * Checks how a Bluetooth address maps to a UUID identifier and back. The six address bytes fill
 * the last twelve hex digits of an otherwise zero UUID, and the way back gives the upper-case
 * colon form. Malformed strings give a null UUID, and UUIDs not built this way give no address. It
 * also checks which device aliases count as spellings of a given address.
 */
#include "platform/KeypadIdentity.h"
#include "platform/linux/bluez/BluezAddress.h"

#include <QTest>

class TestBluezAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifiersEncodeTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUuid>("identifier");
        QTest::addColumn<QString>("canonical");
        // For example, AA:BB:CC:DD:EE:01 becomes a UUID ending in AABBCCDDEE01, and that UUID
        // turns back into the same colon form.
        QTest::newRow("upper case") << "AA:BB:CC:DD:EE:01" << QUuid("00000000-0000-0000-0000-AABBCCDDEE01")
                                    << "AA:BB:CC:DD:EE:01";
        // Lower-case input is accepted and comes back upper case, so the round trip normalizes
        // case.
        QTest::newRow("lower case") << "c0:ff:ee:00:12:9a" << QUuid("00000000-0000-0000-0000-C0FFEE00129A")
                                    << "C0:FF:EE:00:12:9A";
        QTest::newRow("all zero") << "00:00:00:00:00:00" << QUuid("00000000-0000-0000-0000-000000000000") << QString();
    }
    void identifiersEncodeTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QUuid, identifier);
        QFETCH(QString, canonical);
        QCOMPARE(BluezAddress::identifierFor(address), identifier);
        // The null UUID stands for "no peripheral", so the all-zero address has no identifier to go back from.
        if (canonical.isEmpty())
            QVERIFY(!BluezAddress::addressOf(identifier));
        else
            QCOMPARE(BluezAddress::addressOf(identifier), canonical);
    }

    void malformedInputIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("five bytes") << "AA:BB:CC:DD:EE";
        QTest::newRow("dashes") << "AA-BB-CC-DD-EE-FF";
        QTest::newRow("not hex") << "AA:BB:CC:DD:EE:GG";
        // Six good bytes followed by more text are refused too, so the whole string must be an
        // address, not just its start.
        QTest::newRow("trailing text") << "AA:BB:CC:DD:EE:FF:00";
    }
    void malformedInputIsRefused()
    {
        QFETCH(QString, address);
        QVERIFY(BluezAddress::identifierFor(address).isNull());
    }

    void foreignUuidsHaveNoAddress()
    {
        QVERIFY(!BluezAddress::addressOf(KeypadIdentity::serviceUuid()));
        // Only the last group may be nonzero; a set digit in the fourth group makes the UUID
        // foreign.
        QVERIFY(!BluezAddress::addressOf(QUuid("00000000-0000-0000-0001-AABBCCDDEE01")));
    }

    void addressAliases_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("madeFromAddress");
        // Dashed forms in either case and the colon form itself match the address; the advertised
        // name and an address with a different last byte do not.
        QTest::newRow("dashed") << "AA-BB-CC-DD-EE-01" << true;
        QTest::newRow("dashed lower case") << "aa-bb-cc-dd-ee-01" << true;
        QTest::newRow("colons") << "AA:BB:CC:DD:EE:01" << true;
        QTest::newRow("a name") << KeypadIdentity::advertisedName() << false;
        QTest::newRow("another address") << "AA-BB-CC-DD-EE-02" << false;
    }
    void addressAliases()
    {
        QFETCH(QString, alias);
        QFETCH(bool, madeFromAddress);
        QCOMPARE(BluezAddress::isAddressAlias(alias, "AA:BB:CC:DD:EE:01"), madeFromAddress);
    }
};

QTEST_GUILESS_MAIN(TestBluezAddress)
#include "tst_BluezAddress.moc"
