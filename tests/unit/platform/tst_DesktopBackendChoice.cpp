// Which backend of the clipboard, display off, the screen saver and mirroring the platform factory picks from
// what the session offers; and the clipboard's cut at its byte limit.

#include "platform/Clipboard.h"
#include "platform/linux/DesktopBackendChoice.h"

#include <QTest>

// Each test is table-driven; the session flags and the desktop name go into one DesktopOffers
// value, and each chooser is checked against it separately.
class TestDesktopBackendChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("x11Display");
        QTest::addColumn<bool>("wlroots"); // data control, output power and output management offered
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<ClipboardBackend>("clipboard");
        QTest::addColumn<DisplayOffBackend>("displayOff");
        QTest::addColumn<ScreenSaverBackend>("screenSaver");
        QTest::addColumn<MirroringBackend>("mirroring");
        using C = ClipboardBackend;
        using D = DisplayOffBackend;
        using S = ScreenSaverBackend;
        using M = MirroringBackend;
        // Without Wayland the X display decides the clipboard: X11 selection with a display and
        // QtFocused without one, while the other three stay on their X11 backends in both rows.
        QTest::newRow("X11") << false << true << false << "XFCE" << C::X11Selection << D::Dpms << S::XdgScreensaver
                             << M::XRandr;
        QTest::newRow("X11 without a display")
            << false << false << false << "" << C::QtFocused << D::Dpms << S::XdgScreensaver << M::XRandr;
        // With the wlroots protocols offered, every chooser takes its wlroots backend, and an X
        // display from XWayland changes none of them.
        QTest::newRow("sway") << true << false << true << "sway" << C::DataControl << D::WlrOutputPower << S::SessionBus
                              << M::WlrOutputManagement;
        QTest::newRow("sway with XWayland") << true << true << true << "sway" << C::DataControl << D::WlrOutputPower
                                            << S::SessionBus << M::WlrOutputManagement;
        // On GNOME the clipboard uses X11 selection when XWayland offers a display, while display
        // off and mirroring go through Mutter.
        QTest::newRow("GNOME") << true << true << false << "GNOME" << C::X11Selection << D::MutterPowerSave
                               << S::SessionBus << M::MutterDisplayConfig;
        // The desktop value may join several names with colons; GNOME is still recognized inside
        // ubuntu:GNOME, and without an X display the clipboard falls back to QtFocused.
        QTest::newRow("Ubuntu's GNOME, no XWayland") << true << false << false << "ubuntu:GNOME" << C::QtFocused
                                                     << D::MutterPowerSave << S::SessionBus << M::MutterDisplayConfig;
        QTest::newRow("KDE Plasma") << true << true << false << "KDE" << C::X11Selection << D::KdeShortcut
                                    << S::SessionBus << M::None;
        // An unknown Wayland desktop without wlroots gets no display-off or mirroring backend; the
        // screen saver still goes over the session bus.
        QTest::newRow("another Wayland desktop")
            << true << false << false << "Weston" << C::QtFocused << D::None << S::SessionBus << M::None;
    }
    void choice()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, x11Display);
        QFETCH(bool, wlroots);
        QFETCH(QString, desktop);
        // The single wlroots column fills all three protocol flags, so this table always offers
        // them together.
        const DesktopOffers offers{wayland, x11Display, wlroots, wlroots, wlroots, desktop};
        QTEST(chooseClipboardBackend(offers), "clipboard");
        QTEST(chooseDisplayOffBackend(offers), "displayOff");
        QTEST(chooseScreenSaverBackend(offers), "screenSaver");
        QTEST(chooseMirroringBackend(offers), "mirroring");
    }

    // A text over the limit is cut at the last whole character: never half a character, never a replacement.
    void clipboardCutAtCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("expected");
        const QByteArray hangul = QStringLiteral("한").toUtf8(); // 3 bytes
        const QByteArray emoji = QStringLiteral("😀").toUtf8();   // 4 bytes
        QTest::newRow("under the limit") << QByteArray("abc") << qsizetype(5) << "abc";
        QTest::newRow("exactly the limit") << QByteArray("abcde") << qsizetype(5) << "abcde";
        QTest::newRow("ASCII cut") << QByteArray("abcdef") << qsizetype(5) << "abcde";
        QTest::newRow("Hangul whole") << hangul + hangul + "x" << qsizetype(6) << "한한";
        // A limit of 4 keeps the first character and one stray byte of the second; that byte is
        // dropped, not decoded as a replacement.
        QTest::newRow("Hangul cut after one byte") << hangul + hangul << qsizetype(4) << "한";
        QTest::newRow("Hangul cut after two bytes") << hangul + hangul << qsizetype(5) << "한";
        // A limit of 4 keeps a and three of the emoji's four bytes; those three are dropped,
        // leaving only a.
        QTest::newRow("emoji cut after three bytes") << "a" + emoji << qsizetype(4) << "a";
        // A limit of 5 fits a and the whole emoji exactly, so only the trailing b is cut.
        QTest::newRow("emoji whole") << "a" + emoji + "b" << qsizetype(5) << "a😀";
    }
    void clipboardCutAtCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, limit);
        QTEST(ClipboardText::fromUtf8Prefix(bytes, limit), "expected");
    }
};

// Creates no application object, since the choosers and the text cut need none.
QTEST_APPLESS_MAIN(TestDesktopBackendChoice)
#include "tst_DesktopBackendChoice.moc"
