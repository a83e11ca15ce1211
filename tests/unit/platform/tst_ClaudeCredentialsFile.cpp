/*
 * Checks the file-backed credential source on Linux: where it looks for the credentials file, how
 * it lists and reads its single item, and what standing at that path it refuses. The source offers
 * only the direct read method and needs no prompt suppression. Each read gives an outcome plus an
 * error code, which the tests compare for missing, empty, unreadable, oversized, non-regular and
 * linked files. Reads that could block on a FIFO run on a separate thread with a timeout, so that
 * a hang becomes a failure.
 */
#include "TestTimeouts.h"
#include "platform/linux/system/ClaudeCredentialsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Registers the outcome and error enums with the meta-type system, so they can serve as data-table
// columns.
Q_DECLARE_METATYPE(CredentialRead::Outcome)
Q_DECLARE_METATYPE(CredentialReadError)

namespace {

// The only service name the source answers to; any other name reads as notFound.
const QString service = QStringLiteral("Claude Code-credentials");

} // namespace

class TestClaudeCredentialsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void credentialsPath_data()
    {
        QTest::addColumn<QString>("configDir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("CLAUDE_CONFIG_DIR") << "/srv/me/claude"
                                           << "/srv/me/claude/.credentials.json";
        QTest::newRow("unset: ~/.claude") << "" << QDir::homePath() + "/.claude/.credentials.json";
    }

    void credentialsPath()
    {
        QFETCH(QString, configDir);
        QFETCH(QString, expected);
        // A fresh, empty environment rather than the process's own, so a CLAUDE_CONFIG_DIR set on
        // the test machine cannot leak into the unset row.
        QProcessEnvironment env;
        if (!configDir.isEmpty())
            env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), configDir);
        QCOMPARE(ClaudeCredentialsFile::credentialsPath(env), expected);
    }

    void oneItemPerFile()
    {
        using Method = CredentialSource::ReadMethod;
        using Outcome = CredentialRead::Outcome;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".credentials.json"));
        // The second argument is the account reported for the single item; on read, only that
        // account or no account matches.
        ClaudeCredentialsFile source(path, QStringLiteral("me"));
        // Always asks for the direct method; allow is passed as the last argument of readSecret
        // and defaults to false here.
        const auto read = [&](const QString& s, const std::optional<QString>& account, bool allow = false) {
            return source.readSecret(s, account, Method::direct, allow);
        };

        // Read directly only, and never asking the user.
        QCOMPARE(source.readMethods(), QList<Method>{Method::direct});
        QCOMPARE(source.promptSuppression(), CredentialSource::PromptSuppression::notNeeded);

        // No file: no item, and the default item is not found.
        QCOMPARE(source.listItems()->size(), 0);
        QCOMPARE(read(service, std::nullopt).outcome, Outcome::unavailable);
        QCOMPARE(read(service, std::nullopt).error, CredentialReadError::notFound);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A file that exists but holds zero bytes is told apart from a missing one: it reads as
        // empty, not notFound.
        QCOMPARE(read(service, std::nullopt).error, CredentialReadError::empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"claudeAiOauth\":{}}");
        file.close();
        const auto items = source.listItems();
        QCOMPARE(items->size(), 1);
        QCOMPARE(items->first().service, service);
        QCOMPARE(items->first().account, std::optional(QStringLiteral("me")));
        // The item's modification time and location are taken from the file itself.
        QCOMPARE(items->first().modifiedAt, QFileInfo(path).lastModified());
        QCOMPARE(items->first().location, path);

        // The helper-tool method is not offered, so asking for it is unavailable even though the
        // file is there.
        QCOMPARE(source.readSecret(service, QStringLiteral("me"), Method::helperTool, false).outcome,
                 Outcome::unavailable);
        const CredentialRead found = read(service, QStringLiteral("me"));
        QCOMPARE(found.outcome, Outcome::found);
        QCOMPARE(found.secret, QByteArray("{\"claudeAiOauth\":{}}"));
        // With the last argument true the item is still found; this source needs no prompt
        // suppression.
        QCOMPARE(read(service, std::nullopt, true).outcome, Outcome::found);
        // Other items do not exist here.
        QCOMPARE(read(service + "-2", std::nullopt).error, CredentialReadError::notFound);
        QCOMPARE(read(service, QStringLiteral("you")).error, CredentialReadError::notFound);

        // Unreadable file: unavailable, not an approval case.
        if (::geteuid() != 0) {
            // Leaves the owner only write permission, so opening for reading fails, which gives
            // readFailed rather than notFound.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            QCOMPARE(read(service, std::nullopt).outcome, Outcome::unavailable);
            QCOMPARE(read(service, std::nullopt).error, CredentialReadError::readFailed);
        }
    }

    // What stands where the credentials file belongs is read only when it is a regular file of the user's
    // of at most 64 KiB; anything else is refused at once, without waiting for a writer.
    void onlyOwnRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CredentialRead::Outcome>("outcome");
        QTest::addColumn<CredentialReadError>("error");
        using O = CredentialRead::Outcome;
        using E = CredentialReadError;
        QTest::newRow("FIFO") << "fifo" << O::unavailable << E::readFailed;
        QTest::newRow("directory") << "directory" << O::unavailable << E::readFailed;
        QTest::newRow("64 KiB") << "limit" << O::found << E::none;
        QTest::newRow("one byte over 64 KiB") << "over" << O::unavailable << E::readFailed;
        QTest::newRow("link to a regular file of the user's") << "own link" << O::found << E::none;
        QTest::newRow("link to another user's file") << "foreign link" << O::unavailable << E::readFailed;
        QTest::newRow("dangling link") << "dangling" << O::unavailable << E::notFound;
    }

    void onlyOwnRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(CredentialRead::Outcome, outcome);
        QFETCH(CredentialReadError, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".credentials.json"));
        const QByteArray encoded = QFile::encodeName(path);
        // Writes size bytes of filler and reports whether every byte was written.
        const auto writeFile = [](const QString& name, qsizetype size) {
            QFile file(name);
            return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
        };
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        // Exactly maxFileSize bytes are still accepted; the next case adds one byte and expects a
        // refusal.
        if (kind == QLatin1String("limit"))
            QVERIFY(writeFile(path, ClaudeCredentialsFile::maxFileSize));
        if (kind == QLatin1String("over"))
            QVERIFY(writeFile(path, ClaudeCredentialsFile::maxFileSize + 1));
        if (kind == QLatin1String("own link")) {
            QVERIFY(writeFile(dir.filePath(QStringLiteral("real.json")), 10));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.json")), path));
        }
        if (kind == QLatin1String("foreign link")) {
            struct stat status = {};
            // Needs a non-root user and a /etc/passwd that exists and belongs to someone else;
            // otherwise there is no foreign file for the link to point at.
            if (::geteuid() == 0 || ::stat("/etc/passwd", &status) != 0 || status.st_uid == ::geteuid())
                QSKIP("needs a readable file of another user's");
            QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), path));
        }
        if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.json")), path));

        ClaudeCredentialsFile source(path, QStringLiteral("me"));
        // On its own thread, so that a read waiting for a writer fails the test instead of hanging it.
        auto pending = std::async(std::launch::async, [&] {
            return source.readSecret(service, std::nullopt, CredentialSource::ReadMethod::direct, false);
        });
        // If the read is still stuck after the timeout, opening the path for writing without
        // blocking gives a waiting FIFO reader its writer, so the thread can be joined before the
        // test fails.
        if (pending.wait_for(testTimeout(std::chrono::milliseconds(5000))) != std::future_status::ready) {
            const int writer = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            pending.wait();
            if (writer >= 0)
                ::close(writer);
            QFAIL("the read waited for a writer");
        }
        const CredentialRead read = pending.get();
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.error, error);
        // A found read carries the whole file: 10 bytes through the own link, or maxFileSize bytes
        // in the limit case.
        if (outcome == CredentialRead::Outcome::found)
            QVERIFY(read.secret.size() == 10 || read.secret.size() == ClaudeCredentialsFile::maxFileSize);
    }
};

QTEST_GUILESS_MAIN(TestClaudeCredentialsFile)
#include "tst_ClaudeCredentialsFile.moc"
