/*
 * Queues key-press lines for a descriptor and writes them without blocking the event loop. print
 * appends a line, writeAvailable writes until the descriptor would block, and a write notifier
 * resumes writing; the notifier is enabled only while bytes are pending. m_buffer holds the queued
 * bytes and m_written the prefix already written, so pendingBytes is their difference. Once a
 * write fails for good, m_failed makes every later call do nothing.
 */
#include "app/KeyPressPrinter.h"

#include "core/LogCategories.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

KeyPressPrinter::KeyPressPrinter(int fd, qsizetype limit, QObject* parent) : QObject(parent), m_fd(fd), m_limit(limit)
{
    // Only pipes and sockets make a writer wait for its reader; files and terminals are written as they are.
    struct stat info = {};
    // Without fstat there is no notifier and m_failed is set, so every later line is dropped
    // silently.
    if (::fstat(m_fd, &info) != 0) {
        m_failed = true;
        return;
    }
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        const int flags = ::fcntl(m_fd, F_GETFL);
        // The original flags are recorded only when this call actually switched the descriptor to
        // non-blocking. A descriptor that was already non-blocking, or whose flags could not be
        // read or set, is never restored.
        if (flags != -1 && !(flags & O_NONBLOCK) && ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) == 0)
            m_originalFlags = flags;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    m_notifier->setEnabled(false);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        writeAvailable();
        updateNotifier();
    });
}

KeyPressPrinter::~KeyPressPrinter()
{
    // The notifier is removed first so it cannot fire while flush polls the descriptor.
    m_notifier.reset();
    flush();
    if (m_originalFlags != -1)
        ::fcntl(m_fd, F_SETFL, m_originalFlags);
}

QByteArray KeyPressPrinter::line(qint64 raw)
{
    return "Key pressed: " + QByteArray::number(raw) + '\n';
}

void KeyPressPrinter::print(qint64 raw)
{
    append(line(raw));
}

void KeyPressPrinter::append(const QByteArray& bytes)
{
    if (m_failed)
        return;
    // The whole line must fit. With limit 1048576 and 1048570 bytes pending, a 16-byte line is
    // dropped and counted, not split.
    if (pendingBytes() + bytes.size() > m_limit) {
        ++m_dropped;
        if (!m_warned) {
            m_warned = true;
            qCWarning(lcApp, "rizovo: standard output is not being read; key press lines are dropped until it is");
        }
        return;
    }
    m_buffer += bytes;
    writeAvailable();
    updateNotifier();
}

bool KeyPressPrinter::writeAvailable()
{
    while (!m_failed && pendingBytes() > 0) {
        // A partial write only advances m_written. The rest is sent on the next pass or the next
        // notifier activation.
        const ssize_t n = ::write(m_fd, m_buffer.constData() + m_written, size_t(pendingBytes()));
        if (n > 0) {
            m_written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // The reader is gone or the descriptor is unusable: nothing more can be written.
        m_failed = true;
    }
    // Once the buffer has drained, the warning is rearmed, so a later stall warns again.
    if (pendingBytes() == 0) {
        m_buffer.clear();
        m_written = 0;
        m_warned = false;
    } else if (m_written > m_limit) {
        // Keep the buffer from growing with what was already written.
        m_buffer.remove(0, m_written);
        m_written = 0;
    }
    return !m_failed;
}

void KeyPressPrinter::updateNotifier()
{
    if (m_notifier)
        m_notifier->setEnabled(!m_failed && pendingBytes() > 0);
}

bool KeyPressPrinter::flush(std::chrono::milliseconds stall)
{
    // The deadline restarts whenever a pass writes something. With a 5 s stall, a reader taking a
    // little every 4 s keeps the flush going indefinitely.
    QDeadlineTimer deadline(stall);
    while (!m_failed && pendingBytes() > 0) {
        const qsizetype before = pendingBytes();
        if (!writeAvailable())
            break;
        if (pendingBytes() == 0)
            break;
        if (pendingBytes() < before)
            deadline.setRemainingTime(stall);
        if (deadline.hasExpired())
            break;
        pollfd descriptor{m_fd, POLLOUT, 0};
        // The wait is at least 1 ms, so a nearly expired deadline does not spin on zero-timeout
        // polls.
        const int result = ::poll(&descriptor, 1, int(qMax<qint64>(1, deadline.remainingTime())));
        // EINTR only repeats the loop. Any other poll failure ends the flush with bytes still
        // pending.
        if (result < 0 && errno != EINTR)
            break;
    }
    updateNotifier();
    return pendingBytes() == 0;
}
