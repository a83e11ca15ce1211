// The macOS key codes a shortcut can carry and the X keysyms they press.

#include "platform/linux/x11/X11KeyTable.h"

#include <QTest>

#include <X11/keysym.h>

// Each row maps a macOS key code to the X keysym expected for it. Codes 54 to 62 are the modifier
// block, where every modifier has a left and a right keysym and right command comes before left
// command.
class TestX11KeyTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void macKeyCodes_data()
    {
        QTest::addColumn<int>("macKeyCode");
        QTest::addColumn<int>("keysym"); // 0: no key
        QTest::newRow("a") << 0 << int(XK_a);
        QTest::newRow("escape") << 53 << int(XK_Escape);
        QTest::newRow("right command") << 54 << int(XK_Super_R);
        QTest::newRow("command") << 55 << int(XK_Super_L);
        QTest::newRow("shift") << 56 << int(XK_Shift_L);
        QTest::newRow("caps lock") << 57 << int(XK_Caps_Lock);
        QTest::newRow("option") << 58 << int(XK_Alt_L);
        QTest::newRow("control") << 59 << int(XK_Control_L);
        QTest::newRow("right shift") << 60 << int(XK_Shift_R);
        QTest::newRow("right option") << 61 << int(XK_Alt_R);
        QTest::newRow("right control") << 62 << int(XK_Control_R);
        // Code 63 and the unused code 52 both expect the lookup to return no value at all, not a
        // keysym of zero.
        QTest::newRow("fn has no key") << 63 << 0;
        QTest::newRow("unused code") << 52 << 0;
        QTest::newRow("up") << 126 << int(XK_Up);
    }
    void macKeyCodes()
    {
        QFETCH(int, macKeyCode);
        QFETCH(int, keysym);
        const std::optional<quint32> found = keysymForMacKeyCode(quint16(macKeyCode));
        // A zero keysym in a row means "no value expected", so presence is checked first and the
        // value only when there is one.
        QCOMPARE(found.has_value(), keysym != 0);
        if (found)
            QCOMPARE(*found, quint32(keysym));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so these rows run without any windowing
// setup.
QTEST_GUILESS_MAIN(TestX11KeyTable)
#include "tst_X11KeyTable.moc"
