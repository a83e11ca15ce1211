#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

/// One running `rizovo` per user. The instance holds an exclusive lock on `rizovo.lock` in the user's runtime
/// folder for its whole run, and only the lock holder listens on `rizovo.socket` there. A later launch cannot
/// take the lock: it asks the holder to show its window and ends. The folder must be private to the user
/// (owned by them, writable by nobody else), the socket is mode 0600, and both ends check that the peer is the
/// same user. The listening end serves at most 8 clients at once and drops one that has not sent its request
/// within 2 s.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /// How long a later launch keeps asking a holder that is still starting.
    static constexpr int kHandOverTimeoutMs = 10'000;

    enum class Claim {
        Primary,  ///< this process holds the lock and listens: it is the instance
        Handed,   ///< another process holds the lock and answered the request to show its window
        NoAnswer, ///< another process holds the lock but did not answer in time
        Failed,   ///< the runtime folder or the lock cannot be used; `errorString()` says why
    };

    /// `folder` empty: `defaultFolder()`. Taking the lock creates the folder 0700 when it is missing and checks it.
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// `$XDG_RUNTIME_DIR` when it names an existing folder; otherwise `rizovo-<uid>` in the temporary folder.
    static QString defaultFolder();

    /// Takes the lock without waiting; true when this object holds it (also when it already did).
    bool tryLock();
    bool holdsLock() const { return m_lockFd >= 0; }

    /// Takes the lock and listens; when another process holds it, asks that one to show its window, retrying
    /// with backoff for up to `timeoutMs` while it is still starting (and taking the lock if it goes away).
    Claim claim(int timeoutMs = kHandOverTimeoutMs);

    /// What a launch does about another Rizovo: nullopt when this process is the instance (holding the lock
    /// and listening); otherwise the exit status to end with, after printing why on standard error when it is
    /// not a plain hand-over. `refuseWhenRunning`: a running holder is an error (exit 1), not asked to show.
    std::optional<int> claimOrHandOver(bool refuseWhenRunning, int timeoutMs = kHandOverTimeoutMs);

    /// One request to the holder to show its window; true when a process of the same user answered in time.
    bool askRunningToShow(int timeoutMs = 1500);
    /// Listens for show requests, replacing a socket a crashed holder left behind; only the lock holder may.
    bool listen();
    bool isListening() const;

    QString folder() const { return m_folder; }
    QString socketPath() const;
    QString lockPath() const;
    /// Plain-English reason of the last failure to take the lock or listen.
    QString errorString() const { return m_error; }

Q_SIGNALS:
    /// Another launch of the same user asked for the main window.
    void showRequested();

private:
    enum class Lock { Taken, HeldElsewhere, Failed };
    enum class Answer { Answered, NotAnswered, WrongUser };

    Lock takeLock();
    Answer ask(int timeoutMs);
    void onNewConnection();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    /// Clients connected and not yet gone.
    int m_clients = 0;
    QString m_error;
};
