#pragma once

#include "platform/SystemControl.h"

#include <QDBusConnection>
#include <QObject>

/// The screen saver of a Wayland desktop over the session bus: `org.gnome.ScreenSaver.SetActive(true)` on
/// GNOME, else `org.freedesktop.ScreenSaver.SetActive(true)` where the desktop offers it, else `lockSession`
/// (the logind session's lock), which a desktop without a screen saver of its own still honours.
class DesktopScreenSaver final : public QObject
{
    Q_OBJECT

public:
    /// `gnome`: the desktop is GNOME (its own interface is asked first).
    DesktopScreenSaver(const QDBusConnection& bus, bool gnome, std::function<void(SystemControl::Done)> lockSession,
                       QObject* parent = nullptr);

    void start(SystemControl::Done done);

private:
    void callSetActive(const QString& service, const QString& path, SystemControl::Done orElse,
                       SystemControl::Done done);

    QDBusConnection m_bus;
    bool m_gnome;
    std::function<void(SystemControl::Done)> m_lockSession;
};
