/*
 * Turns the arguments after the program name into one CommandLine value. A leading "usage" or
 * "press" hands the remaining arguments to that subcommand's parser; otherwise the tray
 * application's flags are read. Every error returns a value whose mode is Error and whose message
 * is set, with the other fields left at their defaults.
 */
#include "app/CommandLine.h"

namespace {

CommandLine usageError(const QString& error)
{
    CommandLine result;
    result.mode = CommandLine::Mode::Error;
    result.error = error;
    return result;
}

CommandLine parseUsage(const QStringList& arguments)
{
    CommandLine result;
    result.mode = CommandLine::Mode::Usage;
    // A repeated flag just sets the same field again.
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--json"))
            result.json = true;
        else if (arg == QLatin1String("--waybar"))
            result.waybar = true;
        else if (arg == QLatin1String("--watch"))
            result.watch = true;
        else
            return usageError(QStringLiteral("unknown argument for 'usage': %1").arg(arg));
    }
    // The conflicts are checked after the loop, so the order of the flags does not matter:
    // "--watch --json" is accepted like "--json --watch".
    if (result.json && result.waybar)
        return usageError(QStringLiteral("'usage' takes either --json or --waybar, not both"));
    if (result.watch && !result.json && !result.waybar)
        return usageError(QStringLiteral("--watch needs --json or --waybar"));
    return result;
}

CommandLine parsePress(const QStringList& arguments)
{
    // With no argument, text is empty and the range check below reports the error.
    if (arguments.size() > 1)
        return usageError(QStringLiteral("unknown argument for 'press': %1").arg(arguments.at(1)));
    // Plain decimal digits only: no sign, blanks or other bases.
    const QString text = arguments.value(0);
    // At most two characters keeps toInt within range. For example, "07" gives 7, while "+3", " 3"
    // and "123" fail.
    bool digitsOnly = !text.isEmpty() && text.size() <= 2;
    for (const QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Rejected text becomes 0, which the range check turns into the same error message.
    const int position = digitsOnly ? text.toInt() : 0;
    if (position < 1 || position > 16)
        return usageError(QStringLiteral("position must be 1-16"));
    CommandLine result;
    result.mode = CommandLine::Mode::Press;
    result.position = position;
    return result;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    // Only the first argument selects a subcommand, so "--json usage" is read as application flags
    // and fails on "--json".
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("usage"))
        return parseUsage(arguments.mid(1));
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("press"))
        return parsePress(arguments.mid(1));
    CommandLine result;
    // Help and version return at once, and later arguments go unchecked: "--help --bogus" gives
    // Help, but "--bogus --help" gives an error. A --virtual-keypad seen earlier stays set in the
    // Help or Version result.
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
            return usageError(QStringLiteral("unknown argument: %1").arg(arg));
        }
    }
    return result;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Usage:\n"
        "  rizovo                          start the tray application (a second launch shows its window)\n"
        "  rizovo --virtual-keypad         use a virtual keypad fed by lines on standard input\n"
        "  rizovo usage [--json|--waybar]  print the Claude usage (from the running Rizovo when there is one)\n"
        "  rizovo usage --json|--waybar --watch\n"
        "                                  print it again whenever it changes, until stopped\n"
        "  rizovo press N                  press key N (1-16) of the running Rizovo\n"
        "  rizovo --help | --version\n");
}
