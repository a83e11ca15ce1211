#pragma once

#include <QVariantMap>

struct CommandLine;

/// Start-up of the application: builds the platform and the composition root, runs the event loop.
class AppDelegate
{
public:
    /// Runs the application until it quits; returns the exit status.
    static int run(int argc, char** argv, const CommandLine& commandLine);
    /// Every "app." and "menuBar." setting with its default, as the start-up registers them.
    static QVariantMap registeredDefaults();
};
