/*
 * Drives the Python HTTPS test server over pipes. start() makes a self-signed certificate in a
 * temporary folder, launches the script and waits for its LISTENING line. After that, each JSON
 * command written to the server's input is counted as taken once a QUEUED line answers it.
 * readOutput() alone parses the server's output, updating the port, the acknowledgement count and
 * the recorded requests, so every waiting method calls it in a loop. Closing the server's input
 * stops it.
 */
#include "UsageTestServer.h"

#include "TestTimeouts.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTimer>

UsageTestServer::~UsageTestServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel(); // the server stops when its input closes
        if (!m_process.waitForFinished(testTimeout(3000))) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool UsageTestServer::makeCertificate(const QString& certFile, const QString& keyFile, QString* error)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // A timeout, a crash and a non-zero exit all count as failure, with openssl's standard error
    // as the reason.
    if (!openssl.waitForFinished(testTimeout(30000)) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

quint16 UsageTestServer::closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free loopback port; closing the probe at once leaves nothing
    // listening there.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool UsageTestServer::start()
{
    // QTemporaryDir may fail to create its folder; then the certificate and key have nowhere to
    // go.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString cert = caFile();
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    if (!makeCertificate(cert, key, &m_error))
        return false;
    // Next to this file's folder when the test environment does not name the harness folder.
    const QString harness = qEnvironmentVariable(
        "RIZOVO_HARNESS_DIR", QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../harness"));
    const QString script = harness + QStringLiteral("/usage_server.py");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {script, QStringLiteral("--cert"), cert, QStringLiteral("--key"), key});
    const QDeadlineTimer deadline(testTimeout(15000));
    // The loop ends once the port is known, the deadline passes or the script exits, for example
    // on a Python error. Waits of 100 ms keep the deadline checked often.
    while (m_port == 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        readOutput();
    }
    if (m_port == 0)
        m_error = QStringLiteral("the usage server did not start");
    return m_port != 0;
}

QString UsageTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString UsageTestServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

void UsageTestServer::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // Lines start with "LISTENING ", "QUEUED " or "REQUEST " followed by JSON; mid(10) and
        // mid(8) skip the prefix and its space. For example, "LISTENING 43211" sets the port to
        // 43211. Any other line is dropped.
        if (line.startsWith("LISTENING "))
            m_port = quint16(line.mid(10).toUInt());
        else if (line.startsWith("QUEUED "))
            ++m_acks;
        else if (line.startsWith("REQUEST "))
            m_requests.append(QJsonDocument::fromJson(line.mid(8)).object());
    }
}

bool UsageTestServer::command(const QJsonObject& object)
{
    // Acknowledgements are counted, not matched: the command counts as taken once one more QUEUED
    // line than before has arrived. This relies on each command getting exactly one such line.
    const int expected = m_acks + 1;
    m_process.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    const QDeadlineTimer deadline(testTimeout());
    while (m_acks < expected && !deadline.hasExpired()) {
        m_process.waitForReadyRead(50);
        readOutput();
    }
    return m_acks >= expected;
}

bool UsageTestServer::enqueue(const Answer& answer)
{
    QJsonObject headers;
    for (const auto& [name, value] : answer.headers)
        headers.insert(name, value);
    // Each Answer field maps onto one JSON key. The optional keys are sent only when set, so a
    // default Answer sends just status, body and headers.
    QJsonObject object{{QStringLiteral("status"), answer.status},
                       {QStringLiteral("body"), QString::fromUtf8(answer.body)},
                       {QStringLiteral("headers"), headers}};
    if (answer.delay > 0)
        object.insert(QStringLiteral("delay"), answer.delay);
    if (answer.hang)
        object.insert(QStringLiteral("hang"), true);
    if (answer.bodySize >= 0)
        object.insert(QStringLiteral("body_size"), answer.bodySize);
    return command(object);
}

bool UsageTestServer::reset()
{
    const bool done = command(QJsonObject{{QStringLiteral("reset"), true}});
    m_requests.clear(); // after the acknowledgement, which follows every earlier request's report
    return done;
}

QList<QJsonObject> UsageTestServer::requests()
{
    // Reading first picks up request lines that arrived since the last read, so callers see them
    // without running the event loop.
    readOutput();
    return m_requests;
}

bool UsageTestServer::waitForRequests(int count, int timeoutMs)
{
    // Requests that have already been seen return at once, without entering the loop.
    if (requests().size() >= count)
        return true;
    // The client under test runs on this thread: wait in an event loop, woken by each line of the server.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (requests().size() >= count)
            loop.quit();
    });
    // A server that exits ends the wait early instead of at the deadline.
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A negative timeoutMs, such as the default -1, uses testTimeout()'s default; any other value
    // is taken in milliseconds as given.
    deadline.start(timeoutMs < 0 ? testTimeout() : timeoutMs);
    loop.exec();
    return requests().size() >= count;
}
