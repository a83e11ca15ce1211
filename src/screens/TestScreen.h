#pragma once

#include "bindings/KeyAction.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <optional>

class KeyBindingStore;

/// The state and logic of the test screen: the lit cell and the last key, what the last-key card says of a
/// binding, and the click rule of the grid. Made in QML with the binding store: `TestScreen { store: bindings }`;
/// one lives as long as the screen, so both start empty whenever the tab is selected.
class TestScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* store READ store WRITE setStore NOTIFY storeChanged)
    /// The lit position; undefined while none is lit. A press or a click lights its cell for `duration`
    /// milliseconds after the last one, so a quick second click moves the light and only its own time ends it.
    Q_PROPERTY(QVariant pulse READ pulse NOTIFY pulseChanged)
    /// The last position pressed or clicked; undefined before the first.
    Q_PROPERTY(QVariant lastPosition READ lastPosition NOTIFY lastPositionChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    explicit TestScreen(QObject* parent = nullptr);

    QObject* store() const;
    void setStore(QObject* store);
    QVariant pulse() const { return m_pulse; }
    QVariant lastPosition() const { return m_lastPosition; }
    int duration() const { return m_timer.interval(); }
    void setDuration(int msecs);

    /// "단축키가 연결돼 있어요", "AI 기능이 연결돼 있어요", "매크로가 연결돼 있어요", "링크가 연결돼 있어요": the
    /// kind of `action` with the subject particle its last syllable takes.
    static QString linkedSentence(const KeyAction& action);
    /// A click on a cell runs its binding only when both switches are on, as a keypad press on this screen.
    static bool clickRuns(bool runsActions, bool testRunsActions);

    /// The sentence for `position`'s binding; empty without one.
    Q_INVOKABLE QString sentenceAt(int position) const;
    /// The click rule for the cell of `position`: lights it, makes it the last key, and hands its binding to
    /// the action runner when both switches are on.
    Q_INVOKABLE void click(int position);
    /// A keypad press at `position` (its action is the dispatch's business): lights it and makes it the last
    /// key.
    Q_INVOKABLE void pressed(int position);

Q_SIGNALS:
    void storeChanged();
    void pulseChanged();
    void lastPositionChanged();
    void durationChanged();

private:
    void light(int position);

    QPointer<KeyBindingStore> m_store;
    QVariant m_pulse;
    QVariant m_lastPosition;
    QTimer m_timer;
};
