#pragma once

#include "platform/KeySendingAvailability.h"

#include <QObject>
#include <QString>

/// Posts synthetic keyboard input to the focused application.
///
/// Keys are named by macOS virtual key codes (12 is Q, 21 is the digit 4, 36 is Return) and modifiers by the
/// AppKit flag bits of `ModifierFlags` (platform/ModifierFlags.h), which is how bindings are stored. Every post
/// returns at once: the injector keeps a first-in-first-out queue of jobs and runs them strictly in the order
/// they were posted, so two actions never interleave. The queue is bounded (see KeyJobQueue). `isBusy` and `idle` tell
/// when the queue has run out.
class KeyInjector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~KeyInjector() override = default;

    /// Whether this session lets us post keyboard input now, and if not why. Cheap enough to ask once a second.
    virtual KeySendingAvailability availability() = 0;
    /// Asks the desktop for the permission where it can be asked (the answer arrives later through
    /// `availabilityChanged`), else checks again and logs what is missing. The action that needed it is dropped.
    virtual void requestAccess() = 0;
    /// Queues a key-down or key-up of a macOS virtual key code with modifier flags.
    virtual void postKey(quint16 keyCode, quint64 flags, bool keyDown) = 0;
    /// Queues one chunk of text, typed exactly as written whatever the keyboard layout.
    virtual void postText(const QString& text) = 0;
    /// True while queued jobs remain (or the last one is still being finished).
    virtual bool isBusy() const = 0;
    /// Runs the queue for at most `msecs` milliseconds, blocking the caller; true when it ran out.
    virtual bool drain(int msecs) = 0;
    /// Characters of recent texts that this desktop could not receive and that were left out (a backend that
    /// can send only what the user's layout has); empty when every character arrives. Changes are announced
    /// by `availabilityChanged`; `keySendingUnsendableText` words them for the settings row.
    virtual QString unsendableCharacters() const { return {}; }

Q_SIGNALS:
    /// `availability()` has changed (for example the desktop answered a request).
    void availabilityChanged();
    /// The queue has run out.
    void idle();
    /// Posted jobs were dropped: the queue was full, or the focused window changed before a text was done.
    void jobsDropped(int count);
};
