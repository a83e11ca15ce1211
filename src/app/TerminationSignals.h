#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

/// Turns SIGTERM and SIGINT into an orderly quit: the signal handler only writes a byte to a pipe, and the
/// event loop reads it and emits `received`. The handlers are installed once per process and reset themselves,
/// so a second signal of the same kind ends the process at once even when the event loop no longer answers.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// True when the handlers are in place (the pipe could be made).
    bool isListening() const { return m_notifier != nullptr; }

Q_SIGNALS:
    /// SIGTERM or SIGINT arrived; `signal` is its number.
    void received(int signal);

private:
    void readSignals();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
