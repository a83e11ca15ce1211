#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kShowRequest = "show\n";
const QByteArray kShowWithTokenPrefix = "show ";
const QByteArray kShowReply = "ok\n";
constexpr int kMaxToken = 255;
constexpr int kMaxRequest = 5 + kMaxToken + 1;
// Backoff between attempts to reach a holder that is still starting.
constexpr int kFirstRetryMs = 20;
constexpr int kLongestRetryMs = 500;
const char* const kLockName = "rizovo.lock";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(deadline.remainingTime(), 0));
}

// The user id of the process at the other end of a connected local socket (SO_PEERCRED); -1 when the kernel
// cannot tell.
qint64 peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

bool peerIsSameUser(qintptr descriptor)
{
    return peerUid(descriptor) == qint64(::geteuid());
}

// Opens `path` as a folder private to this user, creating it 0700 when missing. Refused, with the reason in
// `error`: anything but a real folder (a symbolic link included), a folder of another user, and a folder others
// may write to, where someone else could have put a lock file or socket of theirs.
int openPrivateFolder(const QString& path, QString& error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create the runtime folder %1: %2").arg(path, errnoText(errno));
        return -1;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        error = openError == ELOOP || openError == ENOTDIR
                    ? QStringLiteral("the runtime folder %1 is not a folder (or is a symbolic link)").arg(path)
                    : QStringLiteral("cannot open the runtime folder %1: %2").arg(path, errnoText(openError));
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        error = QStringLiteral("cannot read the runtime folder %1: %2").arg(path, errnoText(errno));
    else if (info.st_uid != ::geteuid())
        error = QStringLiteral("the runtime folder %1 belongs to another user; remove it or set XDG_RUNTIME_DIR "
                               "to a private folder of yours")
                    .arg(path);
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        error = QStringLiteral("the runtime folder %1 is writable by other users; make it private (chmod 700) or "
                               "remove it")
                    .arg(path);
    else
        return fd;
    ::close(fd);
    return -1;
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes while the lock is still held, so it can never be a successor's socket.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    return QDir::tempPath() + QStringLiteral("/rizovo-%1").arg(::geteuid());
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/rizovo.socket");
}

QString SingleInstance::lockPath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(kLockName);
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lockFd >= 0)
        return Lock::Taken;
    const int folderFd = openPrivateFolder(m_folder, m_error);
    if (folderFd < 0)
        return Lock::Failed;
    // Close-on-exec: the programs Rizovo starts must not inherit the lock and hold it after Rizovo quits.
    const int fd = ::openat(folderFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(folderFd);
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(lockPath(), errnoText(openError));
        return Lock::Failed;
    }
    // The lock file itself stays: removing it would let two processes lock two different files.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK)
            return Lock::HeldElsewhere;
        m_error = QStringLiteral("cannot lock %1: %2").arg(lockPath(), errnoText(lockError));
        return Lock::Failed;
    }
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleInstance::tryLock()
{
    return takeLock() == Lock::Taken;
}

SingleInstance::Claim SingleInstance::claim(int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    int retryMs = kFirstRetryMs;
    for (;;) {
        switch (takeLock()) {
        case Lock::Taken:
            listen();
            return Claim::Primary;
        case Lock::Failed:
            return Claim::Failed;
        case Lock::HeldElsewhere:
            break;
        }
        // The holder may still be starting: its socket may not exist yet, or it answers once its event loop
        // runs. It may also quit meanwhile, and then the lock is taken on the next round.
        switch (ask(remainingMs(deadline))) {
        case Answer::Answered:
            return Claim::Handed;
        case Answer::WrongUser:
            return Claim::Failed;
        case Answer::NotAnswered:
            break;
        }
        if (deadline.hasExpired())
            return Claim::NoAnswer;
        QThread::msleep(qMin(retryMs, remainingMs(deadline)));
        retryMs = qMin(retryMs * 2, kLongestRetryMs);
    }
}

std::optional<int> SingleInstance::claimOrHandOver(bool refuseWhenRunning, int timeoutMs)
{
    Claim outcome = Claim::Failed;
    if (refuseWhenRunning) {
        switch (takeLock()) {
        case Lock::Taken:
            listen();
            outcome = Claim::Primary;
            break;
        case Lock::HeldElsewhere:
            std::fputs("rizovo is already running; quit it first\n", stderr);
            return 1;
        case Lock::Failed:
            break;
        }
    } else {
        outcome = claim(timeoutMs);
    }
    switch (outcome) {
    case Claim::Primary:
        // Still the one instance (the lock says so); later launches just cannot reach it.
        if (!isListening())
            std::fprintf(stderr, "rizovo: %s\n", qPrintable(m_error));
        return std::nullopt;
    case Claim::Handed:
        return 0;
    case Claim::NoAnswer:
        std::fputs("rizovo: another Rizovo is running but did not answer; not starting a second one\n", stderr);
        return 0;
    case Claim::Failed:
        break;
    }
    std::fprintf(stderr, "rizovo: %s\n", qPrintable(m_error));
    return 1;
}

bool SingleInstance::askRunningToShow(int timeoutMs)
{
    return ask(timeoutMs) == Answer::Answered;
}

bool SingleInstance::isValidActivationToken(const QString& token)
{
    if (token.isEmpty() || token.size() > kMaxToken)
        return false;
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

SingleInstance::Answer SingleInstance::ask(int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    if (!isValidActivationToken(m_activationToken))
        return send(kShowRequest, deadline, nullptr);
    bool closedUnanswered = false;
    const Answer answer = send(kShowWithTokenPrefix + m_activationToken.toLatin1() + '\n', deadline, &closedUnanswered);
    // A holder of an older version closes on a line it does not know: ask it the old way.
    if (answer == Answer::NotAnswered && closedUnanswered)
        return send(kShowRequest, deadline, nullptr);
    return answer;
}

SingleInstance::Answer SingleInstance::send(const QByteArray& request, const QDeadlineTimer& deadline,
                                            bool* closedUnanswered)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(remainingMs(deadline)))
        return Answer::NotAnswered;
    // Only a server of this user decides that this launch ends.
    const qint64 uid = peerUid(socket.socketDescriptor());
    if (uid != qint64(::geteuid())) {
        m_error = QStringLiteral("%1 is served by another user (uid %2); not asking it").arg(socketPath()).arg(uid);
        return Answer::WrongUser;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return Answer::NotAnswered;
    // The holder answers once it has taken the request (after its start-up, when it is still starting).
    while (socket.bytesAvailable() < kShowReply.size()) {
        if (!socket.waitForReadyRead(remainingMs(deadline))) {
            if (closedUnanswered)
                *closedUnanswered = socket.state() == QLocalSocket::UnconnectedState && !deadline.hasExpired();
            return Answer::NotAnswered;
        }
    }
    return socket.read(kShowReply.size()) == kShowReply ? Answer::Answered : Answer::NotAnswered;
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    if (!holdsLock()) {
        m_error = QStringLiteral("only the holder of %1 may listen on %2").arg(lockPath(), socketPath());
        return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    // Only the lock holder gets here, so a socket file present is one that a crashed holder left behind.
    QLocalServer::removeServer(socketPath());
    if (m_server->listen(socketPath()))
        return true;
    m_error = QStringLiteral("cannot listen on %1: %2").arg(socketPath(), m_server->errorString());
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequest + 1);
            QString token;
            bool known = line == kShowRequest;
            if (!known && line.startsWith(kShowWithTokenPrefix) && line.endsWith('\n')) {
                token = QString::fromLatin1(line.mid(kShowWithTokenPrefix.size()).chopped(1));
                known = isValidActivationToken(token);
            }
            if (known) {
                socket->write(kShowReply);
                socket->flush();
                Q_EMIT showRequested(token);
            }
            socket->disconnectFromServer();
        });
    }
}
