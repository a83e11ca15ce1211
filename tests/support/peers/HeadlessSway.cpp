#include "HeadlessSway.h"

#include "TestTimeouts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

HeadlessSway::~HeadlessSway()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the script stops sway and removes its folder
    if (!m_process.waitForFinished(testTimeout(5000))) {
        m_process.terminate();
        m_process.waitForFinished(testTimeout(5000));
    }
}

bool HeadlessSway::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty()) {
        m_error = QStringLiteral("sway is not installed");
        return false;
    }
    const QString script = qEnvironmentVariable("RIZOVO_HARNESS_DIR") + QStringLiteral("/headless-sway.sh");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/bin/sh"), {script});
    if (!m_process.waitForStarted(testTimeout(5000))) {
        m_error = QStringLiteral("headless-sway.sh did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(testTimeout(20000));
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("WAYLAND_DISPLAY=/")) {
        m_error = QStringLiteral("sway did not start");
        return false;
    }
    m_socket = QString::fromLocal8Bit(line.mid(16));
    return true;
}

QProcessEnvironment HeadlessSway::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_IM_MODULE"));
    // Qt wants a runtime folder owned by its user; the compositor's belongs to nobody.
    const QString runtime = QDir::tempPath() + QStringLiteral("/rizovo-wayland-client-") + QString::number(getuid());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}
