// Which key-sending backend the platform factory picks, from the session's variables and what the desktop
// offers; and that it asks the desktop only what the choice needs.

#include "platform/linux/KeyBackendChoice.h"

#include <QTest>

// Registers the backend enum, so it can be a data column and be compared by QCOMPARE.
Q_DECLARE_METATYPE(KeyBackend)

class TestKeyBackendChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<bool>("virtualKeyboard");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<KeyBackend>("expected");
        QTest::addColumn<QString>("asked"); // which offers were asked: v (virtual keyboard), p (portal)

        using B = KeyBackend;
        // With no Wayland display and a non-Wayland session type, XTest is chosen and neither
        // offer is asked.
        QTest::newRow("X11 session") << ""
                                     << "x11"
                                     << "" << true << true << B::XTest << "";
        QTest::newRow("no session variables") << ""
                                              << ""
                                              << "" << true << true << B::XTest << "";
        QTest::newRow("tty session type") << ""
                                          << "tty"
                                          << "" << true << true << B::XTest << "";
        QTest::newRow("sway: virtual keyboard") << "wayland-1"
                                                << "wayland"
                                                << "" << true << false << B::VirtualKeyboard << "v";
        // A Wayland display alone, or a session type of wayland in any letter case alone, is
        // enough to count as a Wayland session.
        QTest::newRow("display only, no session type") << "wayland-0"
                                                       << ""
                                                       << "" << true << true << B::VirtualKeyboard << "v";
        QTest::newRow("session type only") << ""
                                           << "Wayland"
                                           << "" << true << true << B::VirtualKeyboard << "v";
        // The virtual keyboard is asked first, and the portal only when it is missing, so the
        // record reads vp.
        QTest::newRow("GNOME: portal") << "wayland-0"
                                       << "wayland"
                                       << "" << false << true << B::Portal << "vp";
        // With neither offer present, both are asked and the result is None.
        QTest::newRow("neither") << "wayland-0"
                                 << "wayland"
                                 << "" << false << false << B::None << "vp";
        // A forced name decides without asking the desktop anything, even when the forced backend
        // is not offered, as the forced wayland row shows.
        QTest::newRow("forced x11 on Wayland") << "wayland-0"
                                               << "wayland"
                                               << "x11" << true << true << B::XTest << "";
        QTest::newRow("forced wayland on X11") << ""
                                               << "x11"
                                               << "wayland" << false << false << B::VirtualKeyboard << "";
        // The forced value is trimmed and compared without regard to case, so " Portal " picks the
        // portal even though a virtual keyboard is offered.
        QTest::newRow("forced portal despite a virtual keyboard") << "wayland-0"
                                                                  << "wayland"
                                                                  << " Portal " << true << true << B::Portal << "";
        // An unrecognized forced name is ignored with a warning, and the choice goes by the
        // session, asking both offers.
        QTest::newRow("unknown forced name is ignored") << "wayland-0"
                                                        << "wayland"
                                                        << "xdotool" << false << true << B::Portal << "vp";
    }

    void choice()
    {
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, sessionType);
        QFETCH(QString, forced);
        QFETCH(bool, virtualKeyboard);
        QFETCH(bool, portal);
        QFETCH(KeyBackend, expected);
        QFETCH(QString, asked);
        QString askedNow;
        // Each offer is a callback that appends its letter before answering, so the test sees
        // which offers were asked and in what order.
        const KeyBackendOffers offers{[&] {
                                          askedNow += QLatin1Char('v');
                                          return virtualKeyboard;
                                      },
                                      [&] {
                                          askedNow += QLatin1Char('p');
                                          return portal;
                                      }};
        // Declares the warning this row must produce; QTest fails the row if that exact message is
        // not emitted.
        if (forced.trimmed() == QLatin1String("xdotool"))
            QTest::ignoreMessage(QtWarningMsg,
                                 "RIZOVO_KEY_BACKEND=xdotool is not x11, wayland or portal; choosing by the session");
        // The session's variables are passed as Wayland display, session type and forced name, in
        // that order.
        QCOMPARE(chooseKeyBackend({waylandDisplay, sessionType, forced}, offers), expected);
        QCOMPARE(askedNow, asked);
    }
};

QTEST_GUILESS_MAIN(TestKeyBackendChoice)
#include "tst_KeyBackendChoice.moc"
