#pragma once

#include <QString>
#include <QStringList>

/// What the command line asks for.
struct CommandLine
{
    enum class Mode { App, Usage, Help, Version, Error };
    Mode mode = Mode::App;
    /// `--virtual-keypad`: the keypad link reads notification payloads from standard input.
    bool virtualKeypad = false;
    /// `usage --json`.
    bool json = false;
    /// Plain-English usage error when `mode` is Error.
    QString error;
};

/// Parses the arguments after the program name.
CommandLine parseCommandLine(const QStringList& arguments);

/// The help text printed by `--help` and after a usage error.
QString commandLineHelp();
