#include "HeadlessSway.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "TrayProcess.h"
#include "platform/linux/tray/DBusMenuTypes.h"
#include "platform/linux/tray/StatusNotifierTypes.h"
#include "usage/UsageColors.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The tray icon on a real StatusNotifierItem host: swaybar in a headless sway, on a session bus of the test's
// own, with the tray process (TrayProcess) on Wayland. For two bar heights, each bar colour (#000000 and
// #d0d0d0, set through the bar's colours) and each style ("아이콘", "아이콘 + 한도" with 숫자 + 게이지, "한도만")
// at 72.9 %, the screen is grabbed with grim: the item must be visible (at least 60 pixels at 3:1 or more against the
// bar) and the usage styles must show "72", digits at least 10 pixels tall, which tesseract reads (digits only, one
// line). The item's label, tooltip and menu are read from the bus as a host reads them. Set RIZOVO_SCREENSHOT_DIR to
// keep the grabs.

namespace {

// Pixels that differ from the bar by more than antialiasing noise.
bool differs(QRgb pixel, const QColor& bar)
{
    return std::abs(qRed(pixel) - bar.red()) > 10 || std::abs(qGreen(pixel) - bar.green()) > 10 ||
           std::abs(qBlue(pixel) - bar.blue()) > 10;
}

// The digits' white. swaybar composites the item's images as if they were premultiplied, which they are not
// (the protocol's ARGB32 is straight alpha), so faint dark edge pixels over a light bar come out a little
// lighter than the bar; those stay below this.
bool whiteInk(QRgb pixel)
{
    return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
}

struct Bar
{
    int height = 0;
    /// The tray item: every pixel that differs from the bar at the right end.
    QRect item;
};

Bar findBar(const QImage& screen, const QColor& background)
{
    Bar bar;
    const int middle = screen.width() / 2;
    while (bar.height < screen.height() && !differs(screen.pixel(middle, bar.height), background))
        ++bar.height;
    for (int y = 0; y < bar.height; ++y) {
        for (int x = screen.width() - 200; x < screen.width(); ++x) {
            if (differs(screen.pixel(x, y), background))
                bar.item |= QRect(x, y, 1, 1);
        }
    }
    return bar;
}

// The first run of rows of the item that hold white ink: the digits, above any gauge.
std::pair<int, int> digitRows(const QImage& screen, const QRect& item)
{
    int first = -1;
    int last = -1;
    for (int y = item.top(); y <= item.bottom(); ++y) {
        bool ink = false;
        for (int x = item.left(); x <= item.right() && !ink; ++x)
            ink = whiteInk(screen.pixel(x, y));
        if (ink) {
            if (first < 0)
                first = y;
            last = y;
        } else if (first >= 0) {
            break;
        }
    }
    return {first, last};
}

} // namespace

class TestTraySwaybar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* tool : {"sway", "swaybar", "grim", "tesseract", "dbus-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        registerStatusNotifierTypes();
        registerDBusMenuTypes();
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        HeadlessSway::Options options;
        options.bar = QStringLiteral("background #000000");
        options.sessionBus = m_bus->address();
        if (!m_sway.start(options))
            QSKIP(qPrintable(m_sway.error()));
        m_control = m_bus->connect();
        // swaybar owns the watcher once it runs.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_control.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")),
            testTimeout(15000));

        QProcessEnvironment env = m_sway.clientEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("RIZOVO_TRAY_TEXT_COLOR"));
        QVERIFY(m_tray.start(env, {QStringLiteral("menuBar.style=usageOnly")}));
        QVERIFY(m_tray.waitFor(QStringLiteral("form square"), testTimeout(15000)));
    }

    // The host knows exactly one item, ours, and reads its label, tooltip and menu.
    void hostSeesOneItemWithItsLabelTooltipAndMenu()
    {
        QStringList items;
        QTRY_VERIFY_WITH_TIMEOUT((items = registeredItems()).size() == 1, testTimeout(15000));
        QVERIFY2(items.first().startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(m_tray.processId())),
                 qPrintable(items.first()));
        m_service = items.first().section(QLatin1Char('/'), 0, 0);

        QCOMPARE(property(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("72%"));
        QCOMPARE(property(QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("100%"));
        const SniToolTip toolTip = qdbus_cast<SniToolTip>(property(QStringLiteral("ToolTip")).value<QDBusArgument>());
        QCOMPARE(toolTip.title, QStringLiteral("Rizovo"));
        QCOMPARE(toolTip.text.split(QLatin1Char('\n')),
                 QStringList({"Claude 사용량 72%", "5시간 세션 72% · 20:00 리셋", "주간 · 전체 31% · 12월 16일 리셋"}));

        QDBusMessage layout =
            QDBusMessage::createMethodCall(m_service, QStringLiteral("/MenuBar"),
                                           QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = m_control.call(layout, QDBus::Block, testTimeout());
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const DBusMenuLayoutItem root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
        QStringList labels;
        for (const DBusMenuLayoutItem& child : root.children) {
            if (child.properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
                labels << child.properties.value(QStringLiteral("label")).toString();
        }
        QCOMPARE(labels, QStringList({"Rizovo 열기", "사용량 보기", "종료"}));

        // The menu's entries run their commands.
        m_tray.clearEvents();
        QDBusMessage click = QDBusMessage::createMethodCall(
            m_service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        click << root.children.first().id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        QCOMPARE(m_control.call(click, QDBus::Block, testTimeout()).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_tray.waitFor(QStringLiteral("open"), testTimeout()));
    }

    // swaybar's own height (a 19-pixel slot, where it shows the 16-pixel icon) and a 26-pixel bar (a 22-pixel
    // slot and icon).
    void visibleAndReadableOnTheBar_data()
    {
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("digits");
        const QStringList icon{QStringLiteral("menuBar.style=iconOnly")};
        const QStringList iconAndUsage{QStringLiteral("menuBar.style=iconAndUsage"),
                                       QStringLiteral("menuBar.format=both")};
        const QStringList usageOnly{QStringLiteral("menuBar.style=usageOnly"),
                                    QStringLiteral("menuBar.format=percent")};
        for (const int height : {0, 26}) {
            for (const char* background : {"#000000", "#d0d0d0"}) {
                const QString color = QString::fromLatin1(background);
                QTest::addRow("bar %d %s 아이콘", height, background) << height << color << icon << false;
                QTest::addRow("bar %d %s 아이콘 + 한도", height, background) << height << color << iconAndUsage << true;
                QTest::addRow("bar %d %s 한도만", height, background) << height << color << usageOnly << true;
            }
        }
    }

    void visibleAndReadableOnTheBar()
    {
        QFETCH(int, barHeight);
        QFETCH(QString, background);
        QFETCH(QStringList, settings);
        QFETCH(bool, digits);
        const QColor bar(background);
        QVERIFY(m_sway.command(QStringLiteral("bar bar-0 height %1").arg(barHeight)));
        QVERIFY(m_sway.command(QStringLiteral("bar bar-0 colors background ") + background));
        const QImage before = m_lastItem;
        for (const QString& setting : settings)
            m_tray.send(QStringLiteral("set ") + setting);

        // Until swaybar has drawn the new bar and the new icon, and two grabs agree.
        QImage screen;
        Bar found;
        QImage previous;
        const bool settled = QTest::qWaitFor(
            [&] {
                screen = grab();
                if (screen.isNull() || screen.pixelColor(screen.width() / 2, 1) != bar)
                    return false;
                found = findBar(screen, bar);
                if (found.item.isEmpty())
                    return false;
                const QImage item = screen.copy(found.item);
                const bool same = item == previous;
                previous = item;
                return same && item != before;
            },
            testTimeout(20000));
        keep(screen, QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY2(settled, "the bar did not settle with the new icon");
        m_lastItem = previous;

        int visible = 0;
        for (int y = 0; y < found.height; ++y) {
            for (int x = screen.width() - 200; x < screen.width(); ++x)
                visible += UsageColors::contrastRatio(screen.pixelColor(x, y), bar) >= 3.0;
        }
        QVERIFY2(visible >= 60, qPrintable(QStringLiteral("%1 pixels at 3:1").arg(visible)));
        if (!digits)
            return;

        const auto [top, bottom] = digitRows(screen, found.item);
        QVERIFY(top >= 0);
        const int height = bottom - top + 1;
        if (barHeight > 0)
            QCOMPARE(found.height, barHeight);
        QVERIFY2(height >= 10, qPrintable(QStringLiteral("digits %1 px tall").arg(height)));
        QCOMPARE(ocr(screen, found.item, top, bottom), QStringLiteral("72"));
    }

private:
    QStringList registeredItems()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusReply<QDBusVariant> reply = m_control.call(get, QDBus::Block, testTimeout());
        return reply.isValid() ? reply.value().variant().toStringList() : QStringList();
    }

    QVariant property(const QString& name)
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusReply<QDBusVariant> reply = m_control.call(get, QDBus::Block, testTimeout());
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    QImage grab()
    {
        QProcess grim;
        QProcessEnvironment env = m_sway.clientEnvironment();
        grim.setProcessEnvironment(env);
        grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")});
        if (!grim.waitForFinished(testTimeout(5000)) || grim.exitCode() != 0)
            return {};
        return QImage::fromData(grim.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    }

    // The digits as tesseract reads them: the grey levels of their rows inside the item's edge, inverted so that
    // the light digits are dark on light, enlarged with a margin; one line, digits only.
    QString ocr(const QImage& screen, const QRect& item, int top, int bottom)
    {
        constexpr int zoom = 8;
        constexpr int margin = 4;
        const QRect rows = QRect(item.left() + 1, top - 1, item.width() - 2, bottom - top + 3) & item;
        QImage ink(rows.width() + 2 * margin, rows.height() + 2 * margin, QImage::Format_Grayscale8);
        ink.fill(Qt::white);
        for (int y = 0; y < rows.height(); ++y) {
            for (int x = 0; x < rows.width(); ++x) {
                const int grey = qGray(screen.pixel(rows.left() + x, rows.top() + y));
                ink.setPixel(margin + x, margin + y, qRgb(255 - grey, 255 - grey, 255 - grey));
            }
        }
        const QImage large = ink.scaled(ink.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("digits.png"));
        if (!large.save(file))
            return {};
        keep(large, QStringLiteral("%1-ocr").arg(QString::fromUtf8(QTest::currentDataTag())));
        QProcess tesseract;
        tesseract.start(QStringLiteral("tesseract"),
                        {file, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7"),
                         QStringLiteral("-c"), QStringLiteral("tessedit_char_whitelist=0123456789")});
        if (!tesseract.waitForFinished(testTimeout(20000)))
            return {};
        return QString::fromUtf8(tesseract.readAllStandardOutput()).trimmed();
    }

    static void keep(const QImage& image, const QString& name)
    {
        const QString dir = qEnvironmentVariable("RIZOVO_SCREENSHOT_DIR");
        if (dir.isEmpty() || image.isNull())
            return;
        QString file = name;
        file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('#'));
        image.save(QDir(dir).filePath(QStringLiteral("swaybar-%1.png").arg(file)));
    }

    std::unique_ptr<PrivateSystemBus> m_bus;
    HeadlessSway m_sway;
    QDBusConnection m_control{QString()};
    TrayProcess m_tray;
    QString m_service;
    QImage m_lastItem;
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], TrayProcess::childFlag) == 0)
        return TrayProcess::runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTraySwaybar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TraySwaybar.moc"
