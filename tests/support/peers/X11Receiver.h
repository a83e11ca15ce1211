#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

/// The receiver window of tests/harness/x11receiver, run on a given display: it records the key events and
/// the text that reach it.
class X11Receiver
{
public:
    X11Receiver() = default;
    ~X11Receiver();

    /// Starts the receiver on `display` and waits until its window has the keyboard focus.
    bool start(const QString& display);
    /// Starts the receiver with `environment` (for example a Wayland client's) and waits for the focus.
    bool start(const QProcessEnvironment& environment);
    QString error() const { return m_error; }
    /// The X window that receives the keys.
    unsigned long windowId() const { return m_windowId; }
    qint64 processId() const { return m_process.processId(); }
    /// Stops and continues the receiver process (a window that answers nothing for a while).
    void suspend();
    void resume();
    /// What it has received so far: {"text": ..., "events": [...]}.
    QJsonObject dump();
    /// Waits until the committed text has at least `length` UTF-16 units or `msecs` pass; returns the last dump.
    QJsonObject waitForText(qsizetype length, int msecs);
    /// The committed text once it has `length` UTF-16 units, or once it has not grown for `settleMsecs`, or when
    /// `msecs` pass: what a typing run left, complete or not.
    QString settledText(qsizetype length, int settleMsecs, int msecs);
    /// Waits until at least `count` key events arrived or `msecs` pass; returns the last dump.
    QJsonObject waitForEvents(qsizetype count, int msecs);
    void clear();

private:
    QProcess m_process;
    QString m_error;
    unsigned long m_windowId = 0;
};
