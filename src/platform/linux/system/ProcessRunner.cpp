#include "platform/linux/system/ProcessRunner.h"

#include "core/OwnEnvironment.h"

#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

void configure(QProcess& process, const ProcessCommand& command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // A child never reads our standard input: with the virtual keypad it carries the key presses.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!command.captureOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The user's environment, without what we set for ourselves (a headless Qt platform would keep a started
    // application from showing its window).
    process.setProcessEnvironment(OwnEnvironment::forChildren());
    if (!command.workingDirectory.isEmpty())
        process.setWorkingDirectory(command.workingDirectory);
}

ProcessResult endedResult(QProcess& process, bool timedOut, bool captureOutput)
{
    ProcessResult result;
    if (timedOut)
        result.outcome = ProcessResult::Outcome::timedOut;
    else if (process.exitStatus() == QProcess::NormalExit)
        result.outcome = ProcessResult::Outcome::exited;
    else
        result.outcome = ProcessResult::Outcome::crashed;
    if (result.outcome == ProcessResult::Outcome::exited)
        result.exitCode = process.exitCode();
    if (captureOutput)
        result.output = process.readAllStandardOutput();
    return result;
}

} // namespace

ProcessRunner::ProcessRunner(QObject* parent) : QObject(parent) {}

ProcessRunner::~ProcessRunner()
{
    const QList<QProcess*> children = findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (QProcess* process : children) {
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(stopGraceMsecs)) {
            process->kill();
            process->waitForFinished(-1);
        }
    }
}

void ProcessRunner::run(const ProcessCommand& command, Finished finished)
{
    auto* process = new QProcess(this);
    configure(*process, command);
    const auto timedOut = std::make_shared<bool>(false);
    const bool captureOutput = command.captureOutput;

    connect(process, &QProcess::finished, this, [process, timedOut, captureOutput, finished] {
        const ProcessResult result = endedResult(*process, *timedOut, captureOutput);
        process->deleteLater();
        if (finished)
            finished(result);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, finished](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill is reported by `finished`
        process->deleteLater();
        // Some start failures are reported inside start(); the answer always comes later.
        QTimer::singleShot(0, this, [finished] {
            if (finished)
                finished(ProcessResult{});
        });
    });
    if (command.timeoutMsecs > 0) {
        auto* timer = new QTimer(process);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, process, [process, timedOut] {
            *timedOut = true;
            process->kill();
        });
        timer->start(command.timeoutMsecs);
    }
    process->start();
}

ProcessResult ProcessRunner::runAndWait(const ProcessCommand& command)
{
    QProcess process;
    configure(process, command);
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    if (!process.waitForFinished(command.timeoutMsecs > 0 ? command.timeoutMsecs : -1)) {
        process.kill();
        process.waitForFinished(-1);
        return endedResult(process, true, false);
    }
    return endedResult(process, false, command.captureOutput);
}

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    configure(process, {.program = program, .arguments = arguments});
    return process.startDetached();
}
