#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

/// A tray process for tests of the tray hosts: the test executable started again with `--tray-child`, which
/// runs the platform's real tray (TrayHostStatusBar) under the real tray controller, with usage fixed at 72.9 %
/// and two limit lines. It writes what reaches the controller to standard output, one event a line ("ready",
/// "form wide", "form square", "popover X,Y", "popover closed", "open", "usage", "quit"), and takes commands
/// on standard input: "value N" (new usage), "set KEY=VALUE" (a setting; "true"/"false" are Booleans),
/// "render", "popup?" (answers "popup shown" or "no popup").
class TrayProcess
{
public:
    static constexpr char childFlag[] = "--tray-child";
    /// The child's main: call from the test's main when the first argument is `childFlag`.
    static int runChild(int argc, char** argv);

    TrayProcess() = default;
    ~TrayProcess();
    TrayProcess(const TrayProcess&) = delete;
    TrayProcess& operator=(const TrayProcess&) = delete;

    /// Starts the child with `environment` plus "set" commands for `settings` (KEY=VALUE each) before it draws;
    /// waits for "ready".
    bool start(const QProcessEnvironment& environment, const QStringList& settings = {});
    void send(const QString& line);
    /// Events seen so far, oldest first.
    QStringList events() const { return m_events; }
    void clearEvents() { m_events.clear(); }
    /// Waits until `event` has been seen since the last clearEvents().
    bool waitFor(const QString& event, int ms);
    QProcess& process() { return m_process; }
    qint64 processId() const { return m_process.processId(); }
    /// Reads the events waiting on the child's output (after it ended, say).
    void readEvents();

private:
    QProcess m_process;
    QStringList m_events;
};
