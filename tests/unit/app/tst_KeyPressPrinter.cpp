/*
 * Tests KeyPressPrinter, which writes "Key pressed: N" lines to a file descriptor. A local Pipe
 * fixture gives the tests both ends of a pipe. The tests print far more than a pipe holds to show
 * several things: print() returns without waiting for the reader, and queued bytes drain while the
 * event loop turns or while the printer is destroyed. They also show that a byte limit caps the
 * queue by dropping whole lines, that the descriptor's blocking mode is put back, and that a
 * regular file is written at once.
 */
#include "TestTimeouts.h"
#include "app/KeyPressPrinter.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTest>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe whose ends close with the fixture.
struct Pipe
{
    // O_CLOEXEC keeps both ends out of any program exec'd from this process; valid stays false
    // when pipe2 fails, and each test checks it first.
    Pipe() { valid = ::pipe2(fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        closeRead();
        if (fds[1] >= 0)
            ::close(fds[1]);
    }
    void closeRead()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        // Setting -1 stops the destructor from closing the same descriptor a second time.
        fds[0] = -1;
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    /// Reads whatever is there now, without waiting.
    QByteArray readAvailable() const
    {
        QByteArray out;
        // The read end is switched to non-blocking only for this loop, so an empty pipe ends the
        // loop at once instead of waiting; the saved flags are then restored.
        const int flags = ::fcntl(fds[0], F_GETFL);
        ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0)
            out.append(chunk, n);
        ::fcntl(fds[0], F_SETFL, flags);
        return out;
    }

    int fds[2] = {-1, -1};
    bool valid = false;
};

// Builds the exact bytes for raw numbers from..to inclusive; for example (1, 2) gives "Key
// pressed: 1\nKey pressed: 2\n".
QByteArray expectedLines(qint64 from, qint64 to)
{
    QByteArray out;
    for (qint64 raw = from; raw <= to; ++raw)
        out += "Key pressed: " + QByteArray::number(raw) + '\n';
    return out;
}

} // namespace

class TestKeyPressPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineFormat_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("five") << qint64(5) << QByteArray("Key pressed: 5\n");
        QTest::newRow("zero") << qint64(0) << QByteArray("Key pressed: 0\n");
        QTest::newRow("negative") << qint64(-1) << QByteArray("Key pressed: -1\n");
        // The qint64 extremes check that the number is printed in full with its sign.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << QByteArray("Key pressed: 9223372036854775807\n");
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << QByteArray("Key pressed: -9223372036854775808\n");
    }

    void lineFormat()
    {
        QFETCH(qint64, raw);
        QTEST(KeyPressPrinter::line(raw), "line");
    }

    void slowReaderGetsEveryLineInOrderWhileTheLoopRuns()
    {
        Pipe pipe;
        QVERIFY(pipe.valid);
        KeyPressPrinter printer(pipe.writeEnd());
        // Far more than a pipe holds (64 KiB): a blocking writer would stop here.
        constexpr qint64 lines = 20000;
        QElapsedTimer printing;
        printing.start();
        for (qint64 raw = 1; raw <= lines; ++raw)
            printer.print(raw);
        // Bytes left in the queue show that the printer kept what the pipe could not take instead
        // of blocking in print().
        QVERIFY(printer.pendingBytes() > 0);
        QVERIFY2(printing.elapsed() < testTimeout(2000), "printing waited for the reader");

        // The reader takes a little per event-loop turn; the loop keeps turning and the printer keeps writing.
        QByteArray received;
        int turns = 0;
        // The notifier fires whenever the pipe has data, and each activation reads at most 1000
        // bytes. Draining the whole output therefore takes hundreds of event-loop turns, which
        // turns > 100 confirms.
        QSocketNotifier readable(pipe.readEnd(), QSocketNotifier::Read);
        connect(&readable, &QSocketNotifier::activated, this, [&] {
            char chunk[1000];
            const ssize_t n = ::read(pipe.readEnd(), chunk, sizeof chunk);
            if (n > 0)
                received.append(chunk, n);
            ++turns;
        });
        const QByteArray expected = expectedLines(1, lines);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), expected.size(), testTimeout());
        QCOMPARE(received, expected);
        QVERIFY(turns > 100);
        // Once every byte arrived, the queue must be empty and no line may have been dropped by a
        // printer built without a limit argument.
        QCOMPARE(printer.pendingBytes(), 0);
        QCOMPARE(printer.droppedLines(), 0);
    }

    void pipeIsRestoredToBlocking()
    {
        Pipe pipe;
        QVERIFY(pipe.valid);
        const int before = ::fcntl(pipe.writeEnd(), F_GETFL);
        // The pipe starts out blocking, so the comparison after the printer's scope shows that any
        // change it made to the flags was undone.
        QVERIFY(!(before & O_NONBLOCK));
        {
            KeyPressPrinter printer(pipe.writeEnd());
            printer.print(1);
        }
        QCOMPARE(::fcntl(pipe.writeEnd(), F_GETFL), before);
        QCOMPARE(pipe.readAvailable(), QByteArray("Key pressed: 1\n"));
    }

    void whatIsLeftIsWrittenAtTheEnd()
    {
        Pipe pipe;
        QVERIFY(pipe.valid);
        constexpr qint64 lines = 20000;
        const QByteArray expected = expectedLines(1, lines);
        QByteArray received;
        // The thread is started inside the printer's scope and joined after it, so it is still
        // reading while the destructor writes out the queued bytes.
        std::thread reader;
        {
            KeyPressPrinter printer(pipe.writeEnd());
            for (qint64 raw = 1; raw <= lines; ++raw)
                printer.print(raw);
            QVERIFY(printer.pendingBytes() > 0);
            // A slow reader on its own thread; the destructor waits for it while it keeps reading.
            reader = std::thread([&received, fd = pipe.readEnd(), size = expected.size()] {
                char chunk[4096];
                // Stops once the full expected size has arrived, or when read reports end or
                // error. The short sleep keeps this reader slower than the writer.
                while (received.size() < size) {
                    const ssize_t n = ::read(fd, chunk, sizeof chunk);
                    if (n <= 0)
                        break;
                    received.append(chunk, n);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        }
        reader.join();
        QCOMPARE(received, expected);
    }

    void aReaderThatNeverReadsCostsBoundedMemory()
    {
        Pipe pipe;
        QVERIFY(pipe.valid);
        constexpr qsizetype limit = 4096;
        const qsizetype line = KeyPressPrinter::line(1).size();
        KeyPressPrinter printer(pipe.writeEnd(), limit);
        // Fill the pipe itself first.
        qint64 raw = 0;
        // Prints until the first line the pipe cannot take is queued; firstQueued is that line's
        // raw number.
        while (printer.pendingBytes() == 0)
            printer.print(++raw);
        const qint64 firstQueued = raw;
        // The warning must be emitted, or the test fails; ignoreMessage also keeps it out of the
        // output.
        QTest::ignoreMessage(QtWarningMsg,
                             "rizovo: standard output is not being read; key press lines are dropped until it is");
        for (int i = 0; i < 1000; ++i)
            printer.print(++raw);
        // The queue stays within one line of the limit because lines are dropped whole. "Key
        // pressed: 1\n" is 15 bytes, so with 4096 the queue holds more than 4081 bytes.
        QVERIFY(printer.pendingBytes() <= limit);
        QVERIFY(printer.pendingBytes() > limit - line);
        QVERIFY(printer.droppedLines() > 0);
        // The dropped lines are the newest ones, so the kept lines run from 1 to raw minus the
        // number dropped, with no gap.
        const qint64 lastQueued = raw - printer.droppedLines();

        // Once the reader takes everything, the lines kept arrive whole and in order, without the dropped ones.
        QByteArray received;
        // In this comma expression, each retry first drains the pipe and then checks the queue;
        // the read after it picks up bytes written after the last check.
        QTRY_VERIFY_WITH_TIMEOUT((received += pipe.readAvailable(), printer.pendingBytes() == 0), testTimeout());
        received += pipe.readAvailable();
        QCOMPARE(received, expectedLines(1, lastQueued));
        QVERIFY(lastQueued >= firstQueued);

        // Drained: new lines are taken again (and would warn again after another overflow).
        printer.print(7);
        QByteArray after;
        QTRY_COMPARE_WITH_TIMEOUT(after += pipe.readAvailable(), QByteArray("Key pressed: 7\n"), testTimeout());
    }

    void regularFileIsWrittenAtOnce()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        {
            KeyPressPrinter printer(file.handle());
            printer.print(5);
            printer.print(-3);
            // A regular file does not fill up the way a pipe does, so nothing stays queued.
            QCOMPARE(printer.pendingBytes(), 0);
        }
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("Key pressed: 5\nKey pressed: -3\n"));
    }
};

QTEST_GUILESS_MAIN(TestKeyPressPrinter)
#include "tst_KeyPressPrinter.moc"
