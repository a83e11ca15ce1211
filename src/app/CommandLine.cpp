#include "app/CommandLine.h"

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("usage")) {
        result.mode = CommandLine::Mode::Usage;
        for (const QString& arg : arguments.mid(1)) {
            if (arg == QLatin1String("--json")) {
                result.json = true;
            } else {
                result.mode = CommandLine::Mode::Error;
                result.error = QStringLiteral("unknown argument for 'usage': %1").arg(arg);
                return result;
            }
        }
        return result;
    }
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--virtual-keypad")) {
            result.virtualKeypad = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.mode = CommandLine::Mode::Help;
            return result;
        } else if (arg == QLatin1String("--version")) {
            result.mode = CommandLine::Mode::Version;
            return result;
        } else {
            result.mode = CommandLine::Mode::Error;
            result.error = QStringLiteral("unknown argument: %1").arg(arg);
            return result;
        }
    }
    return result;
}

QString commandLineHelp()
{
    return QStringLiteral("Usage:\n"
                          "  rizovo                    start the tray application (a second launch shows its window)\n"
                          "  rizovo --virtual-keypad   use a virtual keypad fed by lines on standard input\n"
                          "  rizovo usage [--json]     print the Claude usage once and exit\n"
                          "  rizovo --help | --version\n");
}
