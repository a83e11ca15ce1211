#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

class QKeyEvent;
class QWindow;

/// One key pressed while a shortcut is being recorded, in the terms bindings store.
struct CapturedKey
{
    enum class Kind {
        /// A key with a stored key code.
        Key,
        /// A modifier or lock key alone (Shift, Control, Alt, Super, AltGr, Caps Lock): records nothing.
        Modifier,
        /// A key that no stored code stands for: records nothing.
        Unknown,
    };
    Kind kind = Kind::Unknown;
    /// The macOS virtual key code the key injector sends back as this key.
    quint16 keyCode = 0;
    /// The modifiers held, as `ModifierFlags` bits: Control, Alt (option), Shift and Super (command); never
    /// Caps Lock or anything else.
    quint64 modifiers = 0;
    /// The characters of the key without modifiers ("z"); empty for keys that type nothing.
    QString text;
    /// A name that the display uses before the key-name table: PC keys stored as an Apple key of another name
    /// ("PrtSc" is stored as F13). Usually empty.
    QString label;

    bool operator==(const CapturedKey&) const = default;
};

Q_DECLARE_METATYPE(CapturedKey)

/// Turns key presses into recorded shortcuts. While a recorder listens it can take the whole keyboard, so
/// that the desktop's own shortcuts (Super+…, Alt+Tab, Print) are recorded instead of acted on, and it reads
/// keys the way the key injector sends them back: a recorded shortcut presses the same key on every layout.
class KeyboardCapture : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~KeyboardCapture() override = default;

    /// Takes the keyboard for `window`. True: every key now arrives through `keyPressed` (the window's own key
    /// events stop) and the input method sees none. False: the system offers no such grab (Wayland) or
    /// refused it; the caller reads the window's key events and hands them to `translate`.
    virtual bool grab(QWindow* window) = 0;
    /// Gives the keyboard back; nothing when it is not taken.
    virtual void release() = 0;
    virtual bool isGrabbed() const = 0;
    /// A key event that the window received, in stored terms.
    virtual CapturedKey translate(const QKeyEvent& event) = 0;

Q_SIGNALS:
    /// A key was pressed while the keyboard is taken.
    void keyPressed(const CapturedKey& key);
    /// A mouse button was pressed outside the window while the keyboard is taken.
    void clickedOutside();
};
