#pragma once

#include <QString>
#include <QStringList>

/// What the command line asks for.
struct CommandLine
{
    enum class Mode { App, Usage, Press, Help, Version, Error };
    Mode mode = Mode::App;
    /// `--virtual-keypad`: the keypad link reads notification payloads from standard input.
    bool virtualKeypad = false;
    /// `usage --json`.
    bool json = false;
    /// `usage --waybar`.
    bool waybar = false;
    /// `usage --watch` (with `--json` or `--waybar`).
    bool watch = false;
    /// `press N`: the position, 1 to 16.
    int position = 0;
    /// Plain-English usage error when `mode` is Error.
    QString error;
};

/// Parses the arguments after the program name.
CommandLine parseCommandLine(const QStringList& arguments);

/// The help text printed by `--help` and after a usage error.
QString commandLineHelp();
