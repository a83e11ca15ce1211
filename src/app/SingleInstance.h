#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

/// One running `rizovo` per user. The instance holds an exclusive lock on `rizovo.lock` in the user's runtime
/// folder for its whole run, and only the lock holder listens on `rizovo.socket` there. A later launch cannot
/// take the lock: it asks the holder to show its window and ends. The folder must be private to the user
/// (owned by them, writable by nobody else), the socket is mode 0600, and both ends check that the peer is the
/// same user.
///
/// The request is the line "show", or "show TOKEN" with the launch's `XDG_ACTIVATION_TOKEN` (launchers and
/// desktops set it; a Wayland compositor focuses a window only with a token it handed out). A holder of an
/// older version answers only the plain line: a launch whose token line is left unanswered asks again without
/// it.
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
    /// The activation token a request passes on; empty for none. Tokens that are not 1 to 255 visible ASCII
    /// characters are not passed.
    void setActivationToken(const QString& token) { m_activationToken = token; }
    static bool isValidActivationToken(const QString& token);
    /// Listens for show requests, replacing a socket a crashed holder left behind; only the lock holder may.
    bool listen();
    bool isListening() const;

    QString folder() const { return m_folder; }
    QString socketPath() const;
    QString lockPath() const;
    /// Plain-English reason of the last failure to take the lock or listen.
    QString errorString() const { return m_error; }

Q_SIGNALS:
    /// Another launch of the same user asked for the main window, with the activation token it brought (empty
    /// when none).
    void showRequested(const QString& activationToken);

private:
    enum class Lock { Taken, HeldElsewhere, Failed };
    enum class Answer { Answered, NotAnswered, WrongUser };

    Lock takeLock();
    Answer ask(int timeoutMs);
    Answer send(const QByteArray& request, const QDeadlineTimer& deadline, bool* closedUnanswered);
    void onNewConnection();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QString m_error;
    QString m_activationToken;
};
