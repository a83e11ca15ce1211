/*
 * Replaces Xlib's error handler once for the whole process. The new handler counts and logs errors
 * on watched displays and hands errors on other displays to the handler installed before it.
 * watch() registers a display with a zero count, sync() flushes and then reads and resets that
 * count, and unwatch() drops the display before it is closed.
 */
#include "platform/linux/x11/X11ErrorTrap.h"

#include "core/LogCategories.h"

#include <QHash>
#include <QLoggingCategory>

#include <X11/Xlib.h>

namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// Only touched from the thread that owns the connections (the main thread).
QHash<Display*, int>& errorCounts()
{
    static QHash<Display*, int> counts;
    return counts;
}

Handler& previousHandler()
{
    static Handler handler = nullptr;
    return handler;
}

int handleError(Display* display, XErrorEvent* event)
{
    auto& counts = errorCounts();
    // Errors on a watched display are counted, logged at debug level and go no further.
    if (counts.contains(display)) {
        ++counts[display];
        char text[128] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        qCDebug(lcX11, "X request %d.%d failed: %s", event->request_code, event->minor_code, text);
        return 0;
    }
    return previousHandler() ? previousHandler()(display, event) : 0;
}

} // namespace

void X11ErrorTrap::watch(Display* display)
{
    // The static initializer runs only once, so a second watch() cannot chain handleError onto
    // itself.
    static const bool installed = [] {
        previousHandler() = XSetErrorHandler(handleError);
        return true;
    }();
    Q_UNUSED(installed);
    // insert() resets the count of a display that is already watched to zero.
    errorCounts().insert(display, 0);
}

void X11ErrorTrap::unwatch(Display* display)
{
    errorCounts().remove(display);
}

int X11ErrorTrap::sync(Display* display)
{
    XSync(display, False);
    auto& counts = errorCounts();
    // value() gives 0 for an unwatched display, and only watched displays get their count reset.
    const int errors = counts.value(display);
    if (counts.contains(display))
        counts[display] = 0;
    return errors;
}
