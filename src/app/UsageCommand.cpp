#include "app/UsageCommand.h"

#include <QtGlobal>

#include <cstdio>

int runUsageCommand(int argc, char** argv, bool json)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(json);
    std::fputs("rizovo usage: not available yet\n", stderr);
    return 1;
}
