#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QVariantList>

/// A stand-in service of tests/harness (a Python script run by /usr/bin/python3) on the private system bus,
/// with calls to its control interface (org.rizovo.MockControl at /org/rizovo/mock).
class HarnessProcess
{
public:
    /// `script` is a file name in tests/harness; `control` is the connection used for control calls.
    HarnessProcess(const QString& script, const QString& busName, const QDBusConnection& control);
    ~HarnessProcess();
    HarnessProcess(const HarnessProcess&) = delete;
    HarnessProcess& operator=(const HarnessProcess&) = delete;

    /// Starts the script and waits until it owns its bus name.
    bool start(const QStringList& arguments = {});
    /// Kills it at once (SIGKILL) and waits for its end, as a crash would.
    void kill();
    /// Freezes (SIGSTOP) and thaws (SIGCONT) the process.
    void freeze();
    void thaw();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    /// A control call; returns the reply (an error message when it failed).
    QDBusMessage control(const QString& method, const QVariantList& arguments = {});
    /// The first return value of a control call that must succeed; fails the current test otherwise.
    bool check(const QString& method, const QVariantList& arguments = {});

private:
    QString m_script;
    QString m_busName;
    QDBusConnection m_control;
    QProcess m_process;
    bool m_frozen = false;
};
