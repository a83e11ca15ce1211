#pragma once

#include "bindings/ShortcutKey.h"
#include "platform/KeyboardCapture.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class KeyBindingStore;
class QQuickItem;
class QWindow;

/// What one captured key does to a recording: nothing yet (a modifier alone, a key no code stands for), end it
/// without a change (Escape alone), or record a shortcut.
struct RecorderStep
{
    enum class Kind { KeepListening, Cancel, Record };
    Kind kind = Kind::KeepListening;
    ShortcutKey key;

    /// The rule: Escape without modifiers cancels; Shift-Escape and every other known key is recorded with the
    /// four modifier bits and its display text.
    static RecorderStep after(const CapturedKey& captured);
};

/// The recording of the shortcuts screen: at most one recorder button listens at a time. While it listens the
/// keyboard is taken (`KeyboardCapture::grab`) or, where it cannot be, the window's key events are read with
/// its input method off; the next key is stored as the position's shortcut. The recording ends at a capture,
/// Escape alone, a mouse click anywhere, the window losing activation, hiding or closing, and 10 s after the
/// last key. QML sees it as the context property `shortcutRecorder`.
class ShortcutRecorder : public QObject
{
    Q_OBJECT
    /// The position whose button listens; 0 when none does.
    Q_PROPERTY(int recordingPosition READ recordingPosition NOTIFY recordingPositionChanged)

public:
    static constexpr int idleTimeoutMsecs = 10000;

    /// `capture` may be null (nothing can be recorded then); `beep` sounds for a key that cannot be recorded.
    ShortcutRecorder(KeyboardCapture* capture, KeyBindingStore& store, std::function<void()> beep = {},
                     QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    int recordingPosition() const { return m_position; }

    /// The main button of `position`'s recorder, in the window of `item`: starts listening, or stops when it
    /// listens already. A click that has just ended this position's recording does not start it again.
    Q_INVOKABLE void toggle(int position, QQuickItem* item);
    /// Stops listening without a change.
    Q_INVOKABLE void cancel();
    /// The clear button: stops listening and removes `position`'s shortcut. Other kinds of binding stay.
    Q_INVOKABLE void clear(int position);

    /// A key pressed while listening (from the grab or the window).
    void handleKey(const CapturedKey& key);
    void setIdleTimeout(int msecs) { m_idle.setInterval(msecs); }

Q_SIGNALS:
    void recordingPositionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(int position, QWindow* window);
    void stop();

    QPointer<KeyboardCapture> m_capture;
    KeyBindingStore& m_store;
    std::function<void()> m_beep;
    int m_position = 0;
    QPointer<QWindow> m_window;   // the window of the recording in progress
    QPointer<QWindow> m_filtered; // the window whose events we watch
    QTimer m_idle;
    // The position whose recording a mouse press in the window has just ended: that press's click on the same
    // button must not start it again.
    int m_endedByPress = 0;
};
