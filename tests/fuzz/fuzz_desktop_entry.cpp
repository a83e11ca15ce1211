#include "FuzzInput.h"
#include "platform/linux/xdg/DesktopEntry.h"

// Desktop files come from any package or user on the machine; their Exec line becomes a program and its
// arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DesktopEntry entry =
        DesktopEntry::parse(fuzzBytes(data, size), QStringLiteral("/usr/share/applications/x.desktop"));
    const QStringList arguments = entry.commandLine();
    // Field codes for files and URLs are dropped, never passed on as text.
    if (!entry.exec.contains(QLatin1Char('"')) && !entry.exec.contains(QLatin1Char('\\')) &&
        !entry.exec.contains(QLatin1String("%%")) && !entry.exec.contains(QLatin1String("%c")) &&
        !entry.exec.contains(QLatin1String("%k")) && !entry.exec.contains(QLatin1String("%i"))) {
        for (const QString& argument : arguments) {
            for (const char* code : {"%f", "%F", "%u", "%U"})
                fuzzCheck(!argument.contains(QLatin1String(code)), "a field code reached the command line");
        }
    }
    return 0;
}
