#pragma once

#include <QString>

/// Why this session cannot send keys, when it cannot.
enum class KeySendingCause {
    None,
    /// No display server to send to.
    NoDisplay,
    /// An X server without the XTEST extension.
    NoXTest,
    /// A Wayland desktop that offers neither a virtual keyboard nor the remote-desktop portal.
    WaylandUnsupported,
    /// The desktop's remote-input permission has not been given (yet).
    PermissionNeeded,
};

/// Whether keys and text can be sent on this session, and if not why, as the screens show it.
struct KeySendingAvailability
{
    bool available = false;
    KeySendingCause cause = KeySendingCause::NoDisplay;
    /// The desktop can be asked for the permission (a portal dialog); otherwise the only thing to do is to
    /// check again.
    bool canAsk = false;
    /// The backend that sends keys, for logs ("XTest", …); empty when none runs.
    QString backend;

    bool operator==(const KeySendingAvailability&) const = default;

    static KeySendingAvailability availableThrough(const QString& backend)
    {
        return {true, KeySendingCause::None, false, backend};
    }
    static KeySendingAvailability missing(KeySendingCause cause, bool canAsk = false)
    {
        return {false, cause, canAsk, {}};
    }
};

/// The short cause shown after "사용 불가 — " on the settings screen; empty for `None`.
QString keySendingShortCause(KeySendingCause cause);
/// The banner's sentence for the cause: what is missing and what to do; empty for `None`.
QString keySendingCauseText(KeySendingCause cause);
/// The settings row's sentence naming the characters this desktop cannot receive; empty when there are none.
QString keySendingUnsendableText(const QString& characters);
