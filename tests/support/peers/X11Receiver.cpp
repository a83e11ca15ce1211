/*
 * Controls an external X11 receiver program through its standard input and output. start()
 * launches the program named by RIZOVO_X11_RECEIVER and waits for its "ready" line with the window
 * id. After that, each "dump" command is answered with one JSON line holding the typed text and
 * events. The waiting helpers poll with repeated dumps, clear() uses a dump as a barrier, and
 * suspend() and resume() stop and continue the process with signals.
 */
#include "X11Receiver.h"

#include "TestTimeouts.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <signal.h>

X11Receiver::~X11Receiver()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(testTimeout(3000))) {
            m_process.kill();
            m_process.waitForFinished(testTimeout(3000));
        }
    }
}

bool X11Receiver::start(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Forcing xcb makes a Qt receiver use X11 whatever platform the caller's environment names;
    // removing QT_IM_MODULE drops the caller's input method module.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_IM_MODULE"));
    return start(environment);
}

bool X11Receiver::start(const QProcessEnvironment& base)
{
    const QString program = qEnvironmentVariable("RIZOVO_X11_RECEIVER");
    if (program.isEmpty()) {
        m_error = QStringLiteral("RIZOVO_X11_RECEIVER is not set");
        return false;
    }
    QProcessEnvironment environment = base;
    // Leak detection is turned off so a sanitizer build does not report leaks when the receiver
    // exits.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {});
    if (!m_process.waitForStarted(testTimeout(5000))) {
        m_error = QStringLiteral("receiver did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(testTimeout(20000));
    QByteArray output;
    // Output is read until it holds "ready " and ends in a newline, or until the time is up or a
    // read fails.
    while (!(output.contains("ready ") && output.endsWith('\n')) && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    const qsizetype ready = output.indexOf("ready ");
    if (ready < 0 || !output.contains('\n')) {
        m_error = QStringLiteral("receiver never got the focus");
        return false;
    }
    // The id is the text between the six-character prefix and the next newline; for example,
    // "ready 4194311\n" gives 4194311.
    m_windowId = output.mid(ready + 6, output.indexOf('\n', ready) - ready - 6).trimmed().toULong();
    return true;
}

QJsonObject X11Receiver::dump()
{
    // Discarding old output first keeps a stale line from being taken as the answer to this dump.
    m_process.readAllStandardOutput();
    m_process.write("dump\n");
    QByteArray line;
    QDeadlineTimer deadline(testTimeout(10000));
    while (!line.endsWith('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        line += m_process.readAllStandardOutput();
    }
    // A line that is not a JSON object gives an empty object, which the wait helpers read as no
    // text and no events.
    return QJsonDocument::fromJson(line).object();
}

QJsonObject X11Receiver::waitForText(qsizetype length, int msecs)
{
    QDeadlineTimer deadline(msecs);
    QJsonObject last = dump();
    // The last dump is returned whether or not the length was reached, so callers check the result
    // themselves.
    while (last.value(QStringLiteral("text")).toString().size() < length && !deadline.hasExpired()) {
        // The receiver only reports when asked: ask again shortly until the condition holds or time is up.
        QThread::msleep(20);
        last = dump();
    }
    return last;
}

QJsonObject X11Receiver::waitForEvents(qsizetype count, int msecs)
{
    QDeadlineTimer deadline(msecs);
    QJsonObject last = dump();
    while (last.value(QStringLiteral("events")).toArray().size() < count && !deadline.hasExpired()) {
        QThread::msleep(20);
        last = dump();
    }
    return last;
}

void X11Receiver::clear()
{
    m_process.write("clear\n");
    // The receiver handles its commands in order: once the dump answers, the clear has happened and no key
    // typed from now on can be wiped by it.
    dump();
}

// SIGSTOP cannot be caught, so the receiver halts at once; input sent meanwhile waits until
// resume() sends SIGCONT.
void X11Receiver::suspend()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void X11Receiver::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

QString X11Receiver::settledText(qsizetype length, int settleMsecs, int msecs)
{
    QDeadlineTimer deadline(msecs);
    QString last;
    QElapsedTimer stable;
    stable.start();
    while (!deadline.hasExpired()) {
        const QString now = dump().value(QStringLiteral("text")).toString();
        // The method returns as soon as there are length characters; otherwise it stops once the
        // text has stayed unchanged for settleMsecs. With settleMsecs 200, text that stops growing
        // at five characters is returned about 200 ms later, and text that never arrives returns
        // empty after the same wait.
        if (now.size() >= length)
            return now;
        if (now != last) {
            last = now;
            stable.restart();
        } else if (stable.elapsed() > settleMsecs) {
            break;
        }
        QThread::msleep(10);
    }
    return last;
}
