#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariant>

/// Lights the pressed key position on screens that show a keypad grid. On every key press of `ble` it sets
/// `pulse` to the press's position and emits `pressed(position)`; 200 ms after the last press it clears `pulse`,
/// so a quick second press moves or keeps the light and only the last press's timer ends it. A screen built
/// after a key press of this run replays that last press once when it is first shown.
///
/// `ble` is the keypad link (or a stand-in with the same shape), which the screen passes in: a
/// `keyPressed(qint64 position, qint64 raw)` signal for the presses (and, when it has one,
/// `simulatedPress(qint64 position)` for presses a script made), and for the replay a `lastKeyEvent`
/// property holding a `KeyEvent` (null before the first press) and `positionForRaw(qint64)`.
class KeypadPulse : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* ble READ ble WRITE setBle NOTIFY bleChanged)
    /// The lit position; undefined while nothing is lit.
    Q_PROPERTY(QVariant pulse READ pulse NOTIFY pulseChanged)
    /// How long a press stays lit, in milliseconds.
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    explicit KeypadPulse(QObject* parent = nullptr);

    QObject* ble() const { return m_ble; }
    void setBle(QObject* ble);
    QVariant pulse() const { return m_pulse; }
    int duration() const { return m_timer.interval(); }
    void setDuration(int milliseconds);

    void classBegin() override {}
    /// Replays the last key press of the run once (the view is now shown).
    void componentComplete() override;

Q_SIGNALS:
    void bleChanged();
    void pulseChanged();
    void durationChanged();
    /// A key press at `position` (the mapped position, or the raw number when unmapped).
    void pressed(qint64 position);

private Q_SLOTS:
    void onKeyPressed(qint64 position, qint64 raw);
    void onSimulatedPress(qint64 position);

private:
    void replayLastPress();
    void light(qint64 position);
    void setPulse(const QVariant& pulse);

    QPointer<QObject> m_ble;
    QVariant m_pulse;
    QTimer m_timer;
    bool m_complete = false;
};
