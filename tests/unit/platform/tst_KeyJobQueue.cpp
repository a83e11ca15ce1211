// The bounded job queue of the key injectors.

#include "platform/KeyJobQueue.h"

#include <QTest>

namespace {

KeyJob down(quint16 code)
{
    return {KeyJob::Kind::KeyDown, code, 0, {}};
}
KeyJob up(quint16 code)
{
    return {KeyJob::Kind::KeyUp, code, 0, {}};
}
KeyJob text(const QString& text)
{
    return {KeyJob::Kind::Text, 0, 0, text};
}

} // namespace

class TestKeyJobQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundedButNoKeyLeftDown()
    {
        KeyJobQueue queue(4);
        QVERIFY(queue.push(down(1)));
        QVERIFY(queue.push(text(QStringLiteral("ab"))));
        QVERIFY(queue.push(down(2)));
        QVERIFY(queue.push(down(3)));
        QVERIFY(!queue.push(down(4)));                   // full
        QVERIFY(!queue.push(text(QStringLiteral("x")))); // full, and the last job is not text
        QVERIFY(!queue.push(up(4)));                     // its key-down was dropped: nothing to release
        QVERIFY(queue.push(up(2)));                      // beyond the bound: releases a key that was taken
        QVERIFY(queue.push(up(1)));
        QVERIFY(!queue.push(up(1))); // released already
        QCOMPARE(queue.size(), 6);
    }

    void chunksOfOneTextAreOneJob()
    {
        KeyJobQueue queue(2);
        for (int i = 0; i < 100; ++i)
            QVERIFY(queue.push(text(QString(16, QLatin1Char('a')))));
        QCOMPARE(queue.size(), 1);
        QVERIFY(queue.push(down(36)));
        QVERIFY(queue.push(up(36)));
        QCOMPARE(queue.takeText(), QString(1600, QLatin1Char('a')));
        QCOMPARE(queue.front().kind, KeyJob::Kind::KeyDown);

        // A text job stops growing at its limit; the next chunk is a job of its own.
        KeyJobQueue bounded(8);
        const QString chunk(KeyJobQueue::maxTextUnits / 2, QLatin1Char('b'));
        for (int i = 0; i < 3; ++i)
            QVERIFY(bounded.push(text(chunk)));
        QCOMPARE(bounded.size(), 2);
    }

    void dropKeepsReleasesOfHeldKeys()
    {
        KeyJobQueue queue;
        queue.push(down(1));
        queue.push(text(QStringLiteral("t")));
        queue.push(up(1));
        queue.push(down(2));
        queue.push(up(2));
        queue.push(up(7));
        const qsizetype dropped = queue.dropAllButReleases([](quint16 code) { return code == 1; });
        QCOMPARE(dropped, 5);
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.front().kind, KeyJob::Kind::KeyUp);
        QCOMPARE(queue.front().keyCode, quint16(1));
    }
};

QTEST_GUILESS_MAIN(TestKeyJobQueue)
#include "tst_KeyJobQueue.moc"
