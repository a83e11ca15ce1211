#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>

/// The loopback HTTPS server of tests/harness/usage_server.py with a self-signed certificate made at start.
/// Answers are queued in order; every request the server saw is recorded.
class UsageTestServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QString, QString>> headers;
        /// Seconds to wait before answering.
        double delay = 0;
        /// Never answer.
        bool hang = false;
        /// A body of this many bytes instead of `body` (when not negative).
        qint64 bodySize = -1;
    };

    UsageTestServer() = default;
    ~UsageTestServer();

    /// Makes the certificate and starts the server; false with a reason in `error()` when it cannot.
    bool start();
    QString error() const { return m_error; }

    /// "https://127.0.0.1:PORT".
    QString baseUrl() const;
    /// The PEM certificate that clients must trust.
    QString caFile() const;

    /// Queues one answer and waits until the server has it.
    bool enqueue(const Answer& answer);
    /// Drops the queued answers and forgets the recorded requests.
    bool reset();
    /// The requests seen so far: {"method", "path", "headers": {lower-case name: value}}.
    QList<QJsonObject> requests();
    /// Waits (running the event loop) until at least `count` requests were seen; a negative `timeoutMs` is
    /// the scaled default test timeout.
    bool waitForRequests(int count, int timeoutMs = -1);

    /// Makes a self-signed certificate for 127.0.0.1 with openssl; false when it cannot.
    static bool makeCertificate(const QString& certFile, const QString& keyFile, QString* error = nullptr);
    /// A loopback port where nothing listens.
    static quint16 closedPort();

private:
    bool command(const QJsonObject& object);
    void readOutput();

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_requests;
    quint16 m_port = 0;
    int m_acks = 0;
    QString m_error;
};
