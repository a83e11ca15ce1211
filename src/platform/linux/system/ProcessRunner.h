#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

/// A program to run: started directly with its arguments kept separate (no shell ever reads them), with its
/// standard input on the null device, its standard error discarded, and the user's environment without the
/// variables we set for ourselves (see OwnEnvironment). That holds for every way of starting it below.
struct ProcessCommand
{
    /// The executable; an absolute path wherever the caller has one.
    QString program{};
    QStringList arguments{};
    /// After this many milliseconds the child is killed and reported as timed out; 0 means no limit.
    int timeoutMsecs = 0;
    /// Keep standard output for the result; otherwise it goes to the null device.
    bool captureOutput = false;
    /// The child's working directory; empty means ours.
    QString workingDirectory{};
};

/// How a child process ended.
struct ProcessResult
{
    enum class Outcome { exited, crashed, timedOut, failedToStart };

    Outcome outcome = Outcome::failedToStart;
    /// The exit code when the child exited by itself, else -1.
    int exitCode = -1;
    /// Standard output when the command asked for it.
    QByteArray output{};

    /// The child exited with status 0.
    bool succeeded() const { return outcome == Outcome::exited && exitCode == 0; }
    /// The exit code, or -1 when the child could not start, crashed or was killed at its time limit.
    int status() const { return outcome == Outcome::exited ? exitCode : -1; }
};

/// Runs child processes for the desktop backends. `run` returns at once and reports the result later on this
/// object's thread (never inside the call, not even when the program cannot start), so the GUI thread never
/// waits for a child. A child that outlives its time limit is killed and reaped.
class ProcessRunner final : public QObject
{
    Q_OBJECT

public:
    using Finished = std::function<void(const ProcessResult& result)>;

    explicit ProcessRunner(QObject* parent = nullptr);
    /// Children still running are asked to stop, killed when they do not within a short grace period, and
    /// reaped; their results are not reported.
    ~ProcessRunner() override;

    /// Starts `command`; `finished` receives the result later.
    void run(const ProcessCommand& command, Finished finished);

    /// Runs `command` and blocks the calling thread until it ends or its time limit passes. Only for callers
    /// that must answer at once; the GUI thread should use `run`.
    static ProcessResult runAndWait(const ProcessCommand& command);
    /// Starts a program that lives on independently of us (an application, an interactive tool), with the
    /// null device as its standard input, output and error. True when it started.
    static bool startDetached(const QString& program, const QStringList& arguments);

    /// How long a child may take to stop when asked before it is killed, at destruction.
    static constexpr int stopGraceMsecs = 500;
};
