#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "keypad/BLEManager.h"

/// The view state of the keycap matching screen: which position waits for a key press (`listening`, 0 when
/// none), whether the guided pass through 1 to 16 runs, and which position was matched a moment ago (the
/// flash). Each key press of the link while a position listens assigns the press's raw number to that
/// position (a move: the number leaves any other position) and the map is saved at once. Made by the screen,
/// so it starts idle whenever the screen is built.
class KeycapMatchModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BLEManager* ble READ ble WRITE setBle NOTIFY bleChanged)
    /// The position waiting for a key press; 0 while none does.
    Q_PROPERTY(int listening READ listening NOTIFY stateChanged)
    Q_PROPERTY(bool guided READ guided NOTIFY stateChanged)
    /// The position matched a moment ago; 0 while none is lit.
    Q_PROPERTY(int justMatched READ justMatched NOTIFY justMatchedChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY stateChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY stateChanged)
    /// One map per position 1 to 16: `position`, `status` (the status line), `listening`, `justMatched`.
    Q_PROPERTY(QVariantList keycaps READ keycaps NOTIFY keycapsChanged)
    /// How long a match stays lit, in milliseconds.
    Q_PROPERTY(int flashDuration READ flashDuration WRITE setFlashDuration NOTIFY flashDurationChanged)

public:
    static constexpr int kPositions = 16;

    explicit KeycapMatchModel(QObject* parent = nullptr);

    BLEManager* ble() const { return m_ble; }
    void setBle(BLEManager* ble);
    int listening() const { return m_listening; }
    bool guided() const { return m_guided; }
    int justMatched() const { return m_justMatched; }
    QString heading() const;
    QString detail() const;
    QVariantList keycaps() const;
    int flashDuration() const { return m_flashDuration; }
    void setFlashDuration(int milliseconds);

    /// "키를 눌러주세요" while `position` listens, else "미설정" without a raw number, else "키패드 N번".
    QString statusLine(int position) const;

    /// "순서대로 매칭 시작": guided, listening at 1.
    Q_INVOKABLE void startGuided();
    /// "매칭 취소": stops listening and the guided pass.
    Q_INVOKABLE void cancel();
    /// "전체 초기화": empties the key map and saves it, then stops listening and the guided pass.
    Q_INVOKABLE void resetAll();
    /// A click on the keycap of `position`: ends the guided pass; listens there, or stops when it already did.
    Q_INVOKABLE void clickKeycap(int position);
    /// What a flash's timer does when it ends: unlights `position` unless a later match lit another one.
    void flashEnded(int position);

Q_SIGNALS:
    void bleChanged();
    void stateChanged();
    void justMatchedChanged();
    void keycapsChanged();
    void flashDurationChanged();

private:
    void onKeyEvent();
    void setListening(int position, bool guided);
    void setJustMatched(int position);

    QPointer<BLEManager> m_ble;
    QMetaObject::Connection m_keyConnection;
    QMetaObject::Connection m_mapConnection;
    int m_listening = 0;
    bool m_guided = false;
    int m_justMatched = 0;
    int m_flashDuration = 450;
};
