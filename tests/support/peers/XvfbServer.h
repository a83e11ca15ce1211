#pragma once

#include <QProcess>
#include <QString>

/// A private Xvfb on a free display number, stopped with the object. Tests that need X start their own.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    /// Starts Xvfb and waits until it accepts connections; false (with `error()`) when it could not.
    bool start();
    /// The display name, e.g. ":3".
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};
