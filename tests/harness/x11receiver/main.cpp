// Receiver window for keyboard tests under Xvfb.
//
// Prints "ready WINDOW-ID" once its window has the keyboard focus. Commands on standard input, one per line:
//   dump   prints one JSON line {"text": committed text, "events": [{"type", "key", "scan", "mods", "text",
//          "repeat"}, ...]}
//   clear  forgets what was received
// The committed text is what a text field would hold: the text of every key press that carries printable
// characters, plus input-method commits.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

bool printable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

class Receiver : public QWidget
{
public:
    Receiver()
    {
        setWindowTitle(QStringLiteral("Receiver"));
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        resize(320, 200);
    }

    QJsonObject dump() const { return {{QStringLiteral("text"), m_text}, {QStringLiteral("events"), m_events}}; }
    void clear()
    {
        m_text.clear();
        m_events = QJsonArray();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        record(QStringLiteral("press"), event);
        if (printable(event->text()))
            m_text += event->text();
    }
    void keyReleaseEvent(QKeyEvent* event) override { record(QStringLiteral("release"), event); }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        m_text += event->commitString();
        event->accept();
    }
    void focusInEvent(QFocusEvent*) override
    {
        if (!m_ready) {
            m_ready = true;
            std::printf("ready %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        }
    }
    bool focusNextPrevChild(bool) override { return false; } // Tab is a key like any other here

private:
    void record(const QString& type, QKeyEvent* event)
    {
        m_events.append(QJsonObject{{QStringLiteral("type"), type},
                                    {QStringLiteral("key"), event->key()},
                                    {QStringLiteral("scan"), qint64(event->nativeScanCode())},
                                    {QStringLiteral("mods"), int(event->modifiers())},
                                    {QStringLiteral("text"), event->text()},
                                    {QStringLiteral("repeat"), event->isAutoRepeat()}});
    }

    QString m_text;
    QJsonArray m_events;
    bool m_ready = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // On Wayland the window's app id; tests that need two different applications' windows set it.
    if (const QString appId = qEnvironmentVariable("RIZOVO_RECEIVER_APP_ID"); !appId.isEmpty())
        QGuiApplication::setDesktopFileName(appId);
    Receiver receiver;
    receiver.show();
    // Sway focuses a new window when it maps. Asking again on Wayland goes through an activation token that
    // arrives later and could take the focus back from a window a test has activated since.
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        receiver.activateWindow();
    receiver.setFocus();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "dump") {
                const QByteArray json = QJsonDocument(receiver.dump()).toJson(QJsonDocument::Compact);
                std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            } else if (command == "clear") {
                receiver.clear();
            }
        }
    });
    return QApplication::exec();
}
