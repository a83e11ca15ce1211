#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

/// One running `rizovo` per user: the first instance listens on a local socket in the user's runtime
/// directory; a later launch connects, asks it to show its window and exits. The socket is private to the
/// user (mode 0600 in a 0700 folder) and every connection's peer is checked to be the same user.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /// `socketPath` empty: `defaultSocketPath()`.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// `$XDG_RUNTIME_DIR/rizovo.socket` (Qt's runtime location, created private when missing).
    static QString defaultSocketPath();

    /// Asks a running instance to show its window; true when one answered within `timeoutMs`.
    bool askRunningToShow(int timeoutMs = 1500);
    /// Starts listening (replacing a stale socket left by a crashed instance); false when that fails.
    bool listen();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    /// Another launch of the same user asked for the main window.
    void showRequested();

private:
    void onNewConnection();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
