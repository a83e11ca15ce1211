#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

/// Reads one credential secret with a command-line lookup tool (macOS `/usr/bin/security` and compatibles):
/// `TOOL find-generic-password -s SERVICE [-a ACCOUNT] -w`. Blocks the calling thread; call it off the main
/// thread.
class KeychainToolRunner
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{8000};

    /// `timeLimit` bounds the wait for the tool's exit, counted from the moment of waiting.
    explicit KeychainToolRunner(QString toolPath = QStringLiteral("/usr/bin/security"),
                                std::chrono::milliseconds timeLimit = defaultTimeLimit);

    /// The tool's arguments, in the order the tool expects.
    static QStringList arguments(const QString& service, const std::optional<QString>& account);

    /// The tool's standard output, unchanged; nothing when the tool cannot start, exits non-zero, prints
    /// nothing or outlives the time limit (it is then terminated). Standard error goes to the null device.
    std::optional<QByteArray> read(const QString& service, const std::optional<QString>& account) const;

    QString toolPath() const { return m_toolPath; }

private:
    QString m_toolPath;
    std::chrono::milliseconds m_timeLimit;
};
