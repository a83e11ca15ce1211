#include "platform/KeychainToolRunner.h"

#include <QProcess>

KeychainToolRunner::KeychainToolRunner(QString toolPath, std::chrono::milliseconds timeLimit)
    : m_toolPath(std::move(toolPath)), m_timeLimit(timeLimit)
{
}

QStringList KeychainToolRunner::arguments(const QString& service, const std::optional<QString>& account)
{
    QStringList args{QStringLiteral("find-generic-password"), QStringLiteral("-s"), service};
    if (account)
        args << QStringLiteral("-a") << *account;
    args << QStringLiteral("-w");
    return args;
}

std::optional<QByteArray> KeychainToolRunner::read(const QString& service, const std::optional<QString>& account) const
{
    QProcess process;
    // Run directly (no shell): the service and account are single arguments whatever they contain.
    process.setProgram(m_toolPath);
    process.setArguments(arguments(service, account));
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return std::nullopt;

    // The bound counts from here, the moment of waiting.
    const bool finished = process.waitForFinished(int(m_timeLimit.count()));
    if (!finished && process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(1000)) {
            process.kill();
            process.waitForFinished(1000);
        }
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    if (output.isEmpty())
        return std::nullopt;
    return output;
}
