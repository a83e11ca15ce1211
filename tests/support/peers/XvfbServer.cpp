/*
 * Starts a private Xvfb server on a display number it picks itself, and stops that server when the
 * object is destroyed. start() finds the executable and launches it with -displayfd 1, so Xvfb
 * writes the chosen number to standard output once it is ready. start() then reads that line
 * within a deadline and turns it into a name such as ":3". Any failure returns false and leaves a
 * message in m_error. The destructor first asks the process to end, then kills it if it has not
 * finished within three seconds.
 */
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XvfbServer::~XvfbServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool XvfbServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // -displayfd picks a free display number and writes it once the server is ready.
    m_process.setProgram(program);
    m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x768x24")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    QDeadlineTimer deadline(15000);
    // Reads until a newline arrives, since the number can come in several pieces; a failed wait
    // breaks out and leaves what was read for the parse below.
    while (!output.contains('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    bool ok = false;
    // toInt fails on empty or cut-off output, for example when no newline came before the
    // deadline; the message then carries whatever Xvfb wrote to standard error.
    const int number = output.trimmed().toInt(&ok);
    if (!ok) {
        m_error =
            QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}
