/*
 * Records a keyboard shortcut for one keypad position. toggle or start begins a recording on a
 * window, then keys arrive either from the capture's grab or through this object's event filter.
 * RecorderStep turns each key into cancel, keep listening or record. A recorded key is stored as a
 * shortcut action, after stop has ended the recording. Losing focus, hiding or destroying the
 * window, clicking, or the idle timer cancels it. m_position of 0 means no recording.
 */
#include "screens/ShortcutRecorder.h"

#include "bindings/KeyBindingStore.h"
#include "bindings/ShortcutDisplay.h"
#include "platform/ModifierFlags.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
constexpr quint16 kEscape = 53;
}

RecorderStep RecorderStep::after(const CapturedKey& captured)
{
    RecorderStep step;
    // Anything other than a key returns the step as default-constructed, which handleKey treats as
    // keep listening.
    if (captured.kind != CapturedKey::Kind::Key)
        return step;
    // Modifiers are reduced to keystroke flags first, so the cancel test and the stored key use
    // the same set.
    const quint64 modifiers = ModifierFlags::keystrokeFlags(captured.modifiers);
    if (captured.keyCode == kEscape && modifiers == 0) {
        step.kind = Kind::Cancel;
        return step;
    }
    step.kind = Kind::Record;
    step.key.keyCode = captured.keyCode;
    step.key.modifiers = modifiers;
    step.key.display = ShortcutDisplay::text(captured.keyCode, modifiers, captured.text, captured.label);
    return step;
}

ShortcutRecorder::ShortcutRecorder(KeyboardCapture* capture, KeyBindingStore& store, std::function<void()> beep,
                                   QObject* parent)
    : QObject(parent), m_capture(capture), m_store(store), m_beep(std::move(beep))
{
    // A single shot, restarted by each key that keeps listening; with no key within the interval
    // the recording is cancelled.
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMsecs);
    connect(&m_idle, &QTimer::timeout, this, &ShortcutRecorder::cancel);
    if (m_capture) {
        connect(m_capture, &KeyboardCapture::keyPressed, this, &ShortcutRecorder::handleKey);
        connect(m_capture, &KeyboardCapture::clickedOutside, this, &ShortcutRecorder::cancel);
    }
}

ShortcutRecorder::~ShortcutRecorder()
{
    stop();
    if (m_filtered)
        m_filtered->removeEventFilter(this);
}

void ShortcutRecorder::toggle(int position, QQuickItem* item)
{
    // m_endedByPress holds the position whose recording a mouse press just ended. Suppose position
    // 3 is recording and its button is pressed: the filter sets it to 3 and cancels, and the
    // click's toggle(3) then finds it set and returns instead of starting again.
    const bool endedByThisPress = m_endedByPress == position;
    // Cleared at once, so only one click is swallowed.
    m_endedByPress = 0;
    if (m_position == position) {
        cancel();
        return;
    }
    if (endedByThisPress)
        return;
    start(position, item ? item->window() : nullptr);
}

void ShortcutRecorder::cancel()
{
    stop();
}

void ShortcutRecorder::clear(int position)
{
    stop();
    // Only a shortcut action is removed; bindings of any other kind stay.
    const std::optional<KeyAction> action = m_store.action(position);
    if (action && action->kind() == KeyAction::Kind::shortcut)
        m_store.set(std::nullopt, position);
}

void ShortcutRecorder::start(int position, QWindow* window)
{
    // One recording at a time: any earlier one is released and disconnected first.
    stop();
    if (!window || !m_capture)
        return;
    m_window = window;
    m_position = position;
    // Without a grab the window's own key events are read; either way its clicks and activation end it. The
    // filter stays after the recording, to see the release of the click that ended it.
    m_capture->grab(window);
    // The filter moves only when the window changes and stays installed after stop.
    if (m_filtered != window) {
        if (m_filtered)
            m_filtered->removeEventFilter(this);
        m_filtered = window;
        m_filtered->installEventFilter(this);
    }
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (m_window && !m_window->isActive())
            cancel();
    });
    connect(m_window, &QWindow::visibleChanged, this, [this] {
        if (m_window && !m_window->isVisible())
            cancel();
    });
    // These connections are dropped in stop by the blanket disconnect on m_window.
    connect(m_window, &QObject::destroyed, this, &ShortcutRecorder::cancel);
    m_idle.start();
    Q_EMIT recordingPositionChanged();
}

void ShortcutRecorder::stop()
{
    m_idle.stop();
    // Releasing runs even when nothing is recording, so stop is harmless to repeat.
    if (m_capture)
        m_capture->release();
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window.clear();
    // recordingPositionChanged is emitted only when a recording actually ended.
    if (m_position == 0)
        return;
    m_position = 0;
    Q_EMIT recordingPositionChanged();
}

void ShortcutRecorder::handleKey(const CapturedKey& key)
{
    if (m_position == 0)
        return;
    const RecorderStep step = RecorderStep::after(key);
    switch (step.kind) {
    case RecorderStep::Kind::KeepListening:
        if (key.kind == CapturedKey::Kind::Unknown && m_beep)
            m_beep();
        m_idle.start();
        return;
    case RecorderStep::Kind::Cancel:
        cancel();
        return;
    case RecorderStep::Kind::Record: {
        // Saved because stop resets m_position to 0 before the store is written.
        const int position = m_position;
        stop();
        m_store.set(KeyAction::shortcut(step.key), position);
        return;
    }
    }
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_filtered)
        return QObject::eventFilter(watched, event);
    if (m_position == 0) {
        // The reset is queued, so the click produced by this release still reaches toggle with the
        // flag set.
        if (event->type() == QEvent::MouseButtonRelease && m_endedByPress) {
            // Once this release (and the click it makes) is delivered, later clicks start recordings again.
            QMetaObject::invokeMethod(
                this, [this] { m_endedByPress = 0; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        // Under a grab, keys arrive through keyPressed instead; the window's key press is consumed
        // either way.
        if (m_capture && !m_capture->isGrabbed())
            handleKey(m_capture->translate(*static_cast<QKeyEvent*>(event)));
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Nothing of the keyboard reaches the window's controls while a recorder listens.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        // A click anywhere ends the recording; the click itself goes on to what it hit (the clear button
        // still clears), but a click on the listening button must not start it again.
        m_endedByPress = m_position;
        cancel();
        // Not consumed, so the press still reaches the control it hit.
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
