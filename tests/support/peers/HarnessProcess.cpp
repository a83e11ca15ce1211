/*
 * Runs a harness script under /usr/bin/python3 and waits for it to print ready. It then drives the
 * script through blocking D-Bus control calls. kill, freeze and thaw act on the process by signal,
 * and m_frozen records a delivered SIGSTOP so that kill can resume the process. The destructor
 * calls kill.
 */
#include "HarnessProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <csignal>

HarnessProcess::HarnessProcess(const QString& script, const QString& busName, const QDBusConnection& control)
    : m_script(script), m_busName(busName), m_control(control)
{
}

HarnessProcess::~HarnessProcess()
{
    kill();
}

bool HarnessProcess::start(const QStringList& arguments)
{
    // The script is looked up in the folder named by RIZOVO_HARNESS_DIR.
    const QString path = QDir(qEnvironmentVariable("RIZOVO_HARNESS_DIR")).filePath(m_script);
    // The script's stderr goes to the test's own, so its errors show in the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, which has python3-dbus; another python3 on PATH may not.
    m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{path} + arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    // Generous: a loaded machine may take many seconds to start Python.
    QDeadlineTimer deadline(30000);
    // Output accumulates across reads, since "ready\n" may arrive split or after other lines. The
    // loop stops on that text or when no more data comes before the 30 s deadline.
    QByteArray output;
    while (!output.contains("ready\n") &&
           m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
        output += m_process.readAllStandardOutput();
    return output.contains("ready\n");
}

void HarnessProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // A frozen process is sent SIGCONT after the kill signal, before the wait for its end.
    if (m_frozen)
        ::kill(pid_t(m_process.processId()), SIGCONT);
    m_frozen = false;
    m_process.waitForFinished(5000);
}

void HarnessProcess::freeze()
{
    // m_frozen is set only when SIGSTOP was delivered, so thaw signals only a process that was
    // stopped here.
    if (m_process.state() == QProcess::Running && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0)
        m_frozen = true;
}

void HarnessProcess::thaw()
{
    if (m_frozen && ::kill(pid_t(m_process.processId()), SIGCONT) == 0)
        m_frozen = false;
}

QDBusMessage HarnessProcess::control(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, QStringLiteral("/org/rizovo/mock"),
                                                       QStringLiteral("org.rizovo.MockControl"), method);
    call.setArguments(arguments);
    // Blocks for up to 5000 ms waiting for the reply.
    return m_control.call(call, QDBus::Block, 5000);
}

bool HarnessProcess::check(const QString& method, const QVariantList& arguments)
{
    const QDBusMessage reply = control(method, arguments);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("%s failed: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return false;
    }
    // Returns false only when the first reply value is a bool false. An empty reply, or a first
    // value of another type, counts as true.
    return reply.arguments().isEmpty() || reply.arguments().first().metaType() != QMetaType::fromType<bool>() ||
           reply.arguments().first().toBool();
}
