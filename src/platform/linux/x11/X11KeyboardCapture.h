#pragma once

#include "platform/KeyboardCapture.h"

#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;
class X11Keymap;

/// Shortcut recording on X11. `grab` takes the keyboard on a connection of its own (XGrabKeyboard on the
/// window), so keys reach neither the desktop's shortcuts nor Qt's input method: an active Hangul engine would
/// otherwise eat letters. Keys become stored codes through `recordedKeyFor` (X11Keymap.h), the inverse of the
/// injector's lookup, on the layout group active at the press. Clicks anywhere are seen as XInput2 raw events;
/// those outside the window are reported, those inside are the window's own.
class X11KeyboardCapture final : public KeyboardCapture
{
    Q_OBJECT

public:
    /// Uses the display named `displayName`, or $DISPLAY when it is empty; opened at the first use.
    explicit X11KeyboardCapture(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11KeyboardCapture() override;

    bool grab(QWindow* window) override;
    /// Takes the keyboard for the X window `window` (of any client).
    bool grabWindowId(unsigned long window);
    void release() override;
    bool isGrabbed() const override { return m_grabWindow != 0; }
    CapturedKey translate(const QKeyEvent& event) override;

    /// A press of X `keycode` with the core event `state` (modifier bits and layout group), in stored terms.
    CapturedKey translateX11(quint32 keycode, unsigned int state);

private:
    bool open();
    void readEvents();
    bool pointerInsideGrabWindow();
    quint64 modifiersOf(unsigned int state);

    QByteArray m_displayName;
    Display* m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    unsigned long m_grabWindow = 0;
    int m_xiOpcode = -1;
};
