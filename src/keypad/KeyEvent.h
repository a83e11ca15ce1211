#pragma once

#include <QMetaType>
#include <QUuid>

/// One key press of the keypad: a fresh `id` per press and the raw number the keypad sent.
/// Two presses of the same key are two different events.
struct KeyEvent
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(qint64 rawNumber MEMBER rawNumber CONSTANT)

public:
    QUuid id;
    qint64 rawNumber = 0;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

Q_DECLARE_METATYPE(KeyEvent)
