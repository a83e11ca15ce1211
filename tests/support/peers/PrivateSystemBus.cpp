/*
 * Runs a private dbus-daemon for as long as the object lives and points DBUS_SYSTEM_BUS_ADDRESS at
 * it. The constructor saves the variable's earlier state, starts the daemon and reads the address
 * it prints. The destructor closes every connection made by connect(), stops the daemon, and sets
 * the variable back as it was.
 */
#include "PrivateSystemBus.h"

#include <QDir>
#include <QUuid>

namespace {
const char kSystemBusVariable[] = "DBUS_SYSTEM_BUS_ADDRESS";
}

PrivateSystemBus::PrivateSystemBus()
{
    // Both the flag and the value are kept, so a variable that was set but empty is restored as
    // set rather than removed.
    m_hadPreviousAddress = qEnvironmentVariableIsSet(kSystemBusVariable);
    m_previousAddress = qgetenv(kSystemBusVariable);

    const QString config = QDir(qEnvironmentVariable("RIZOVO_HARNESS_DIR")).filePath("private-system-bus.conf");
    // Its standard error only holds warnings about limits it may not raise as an ordinary user.
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--nosyslog"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QByteArray line;
    // The address comes as one line. Output is gathered until a newline arrives or five seconds
    // pass with none; an empty result leaves isRunning() false and the variable untouched.
    while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
        line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line.trimmed());
    if (!m_address.isEmpty())
        qputenv(kSystemBusVariable, m_address.toUtf8());
}

PrivateSystemBus::~PrivateSystemBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    if (m_hadPreviousAddress)
        qputenv(kSystemBusVariable, m_previousAddress);
    else
        qunsetenv(kSystemBusVariable);
}

QDBusConnection PrivateSystemBus::connect()
{
    // A fresh name on each call makes QDBusConnection open a separate connection instead of
    // returning one it already holds under that name.
    const QString name = QStringLiteral("rizovo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}
