/*
 * Entry point of the program: it collects the arguments after the program name, parses them once,
 * and either prints help or the version, reports a parse error, runs the `usage` or `press`
 * command, or starts the app.
 */
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/PressCommand.h"
#include "app/UsageCommand.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    // argv[0] is skipped, so `arguments` holds only what the user typed; local 8-bit decoding
    // follows the process locale.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);

    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        std::fputs(qPrintable(commandLineHelp()), stdout);
        return 0;
    case CommandLine::Mode::Version:
        std::printf("rizovo %s\n", RIZOVO_VERSION);
        return 0;
    case CommandLine::Mode::Error:
        std::fprintf(stderr, "rizovo: %s\n%s", qPrintable(commandLine.error), qPrintable(commandLineHelp()));
        // Exit code 2 marks a bad command line, and the help text follows the error so the user
        // sees the valid forms.
        return 2;
    case CommandLine::Mode::Usage:
        // When both `--waybar` and `--json` are set, waybar wins.
        return runUsageCommand(argc, argv,
                               commandLine.waybar ? UsageFormat::waybar
                               : commandLine.json ? UsageFormat::json
                                                  : UsageFormat::text,
                               commandLine.watch);
    case CommandLine::Mode::Press:
        return runPressCommand(argc, argv, commandLine.position);
    case CommandLine::Mode::App:
        break;
    }
    // Only App mode reaches this line, with the raw argc/argv and the parsed command line.
    return AppDelegate::run(argc, argv, commandLine);
}
