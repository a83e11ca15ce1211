#pragma once

typedef struct _XDisplay Display;

/// Keeps protocol errors of our own X connections from ending the process (Xlib's default handler exits)
/// and counts them, so that a request that failed can be reported as a value.
class X11ErrorTrap
{
public:
    /// Starts watching `display`: its errors are counted, not fatal. Other connections keep the previous
    /// handler.
    static void watch(Display* display);
    /// Stops watching `display` (before it is closed).
    static void unwatch(Display* display);
    /// Waits for the server to handle every request sent so far and returns the number of errors it reported
    /// on `display` since the last call.
    static int sync(Display* display);
};
