#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <memory>

#include <unistd.h>

class QSocketNotifier;

/// Writes the line "Key pressed: N" for every key press to a file descriptor (standard output) without ever
/// blocking the event loop: lines are appended to a buffer and written as the descriptor takes them, in order.
/// A pipe or socket is switched to non-blocking writes while the printer lives (its flags are restored at the
/// end); a reader that stops reading makes the buffer grow up to `limit` bytes, after which new lines are
/// dropped with one warning until the buffer has drained. What is left is written at destruction, waiting as
/// long as the reader keeps taking data.
class KeyPressPrinter : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype defaultLimit = 1 << 20;

    /// `fd` stays open (it is not owned).
    explicit KeyPressPrinter(int fd = STDOUT_FILENO, qsizetype limit = defaultLimit, QObject* parent = nullptr);
    /// Flushes (see `flush`) and restores the descriptor's flags.
    ~KeyPressPrinter() override;

    /// The line of one press: "Key pressed: " and the decimal raw number, then a line feed.
    static QByteArray line(qint64 raw);
    /// Queues the line of a press with raw number `raw` and writes what the descriptor takes now.
    void print(qint64 raw);
    /// Writes everything queued, blocking; gives up when the reader takes nothing for `stall`. True when
    /// everything was written.
    bool flush(std::chrono::milliseconds stall = std::chrono::seconds(5));
    /// Bytes queued and not written yet.
    qsizetype pendingBytes() const { return m_buffer.size() - m_written; }
    /// Lines dropped because the buffer was full.
    qint64 droppedLines() const { return m_dropped; }

private:
    void append(const QByteArray& bytes);
    /// Writes until the descriptor would block; false when it failed for good.
    bool writeAvailable();
    void updateNotifier();

    int m_fd;
    qsizetype m_limit;
    int m_originalFlags = -1;
    bool m_failed = false;
    bool m_warned = false;
    qint64 m_dropped = 0;
    QByteArray m_buffer;
    qsizetype m_written = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
