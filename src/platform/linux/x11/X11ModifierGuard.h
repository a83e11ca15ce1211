#pragma once

#include <QList>
#include <QSet>

#include <functional>

typedef struct _XDisplay Display;
union _XEvent;

/// Sets aside what the user holds or has locked while the key injector types a text or presses a shortcut,
/// so the text arrives exactly and a shortcut carries exactly its own modifiers: the held modifier keys are
/// released and the locked and latched modifiers (Caps Lock, Num Lock) cleared. Afterwards the locks come
/// back exactly, and a released key is pressed again unless the user let go of it meanwhile, which the raw
/// key releases of real keyboards tell (XInput 2; the XTEST devices' own are not the user's).
class X11ModifierGuard
{
public:
    /// Watches `display`'s real keyboards for key releases; null when there is no display.
    void setDisplay(Display* display);

    /// Releases the held modifier keys and clears the locked and latched modifiers; once until `restore()`.
    void suspend();
    /// Puts back what `suspend()` set aside. `readPendingEvents` reads the display's events (and hands them to
    /// `handleEvent`) after a round trip, so that releases the user made meanwhile are known.
    void restore(const std::function<void()>& readPendingEvents);
    bool isSuspended() const { return m_suspended; }
    /// Takes a raw key release from an event read from the display; false for any event that is not an
    /// XInput 2 event.
    bool handleEvent(_XEvent& event);

private:
    void findXTestDevices();

    Display* m_display = nullptr;
    bool m_suspended = false;
    unsigned int m_savedLocked = 0, m_savedLatched = 0;
    QList<quint32> m_releasedKeys;
    QSet<quint32> m_letGo;    // released keys the user let go of meanwhile
    QSet<int> m_xtestDevices; // devices whose events are synthetic (ours or another client's)
    int m_xiOpcode = -1;
};
