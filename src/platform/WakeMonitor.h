#pragma once

#include <QObject>

/// Tells when the machine woke up from sleep.
class WakeMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~WakeMonitor() override = default;

Q_SIGNALS:
    /// The machine has just woken up.
    void didWake();
};
