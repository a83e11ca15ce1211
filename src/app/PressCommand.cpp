/*
 * Asks the running instance over the D-Bus session bus to press a keypad position and turns each
 * PressOutcome into an exit status and a message on standard error.
 */
#include "app/PressCommand.h"

#include "app/AppBusClient.h"

#include <QCoreApplication>

#include <cstdio>

int runPressCommand(int argc, char** argv, int position)
{
    QCoreApplication app(argc, argv);
    QString error;
    switch (AppBusClient(QDBusConnection::sessionBus()).press(position, &error)) {
    case AppBusClient::PressOutcome::pressed:
        return 0;
    case AppBusClient::PressOutcome::notRunning:
        std::fputs("rizovo is not running\n", stderr);
        return 1;
    case AppBusClient::PressOutcome::invalidPosition:
        // An out-of-range position exits with 2.
        std::fputs("rizovo: position must be 1-16\n", stderr);
        return 2;
    // A failed press falls through to print the bus error and exit 1.
    case AppBusClient::PressOutcome::failed:
        break;
    }
    std::fprintf(stderr, "rizovo: %s\n", qPrintable(error));
    return 1;
}
