/*
 * Asks the desktop to start its screen saver through a chain of asynchronous SetActive(true)
 * calls. On GNOME the GNOME interface is tried first, then the freedesktop interface, then the
 * session-lock callback. Each step runs only when the previous call replied with an error. `done`
 * receives true from whichever SetActive succeeds, or the result of the lock callback.
 */
#include "platform/linux/dbus/DesktopScreenSaver.h"

#include "core/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

DesktopScreenSaver::DesktopScreenSaver(const QDBusConnection& bus, bool gnome,
                                       std::function<void(SystemControl::Done)> lockSession, QObject* parent)
    : QObject(parent), m_bus(bus), m_gnome(gnome), m_lockSession(std::move(lockSession))
{
}

void DesktopScreenSaver::start(SystemControl::Done done)
{
    // The QPointer guards against the object being destroyed before a GNOME reply arrives; the
    // bool argument is ignored.
    const auto freedesktop = [self = QPointer(this), done](bool) {
        if (!self)
            return;
        self->callSetActive(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            [self, done](bool) {
                qCInfo(lcDBus, "No screen saver on the session bus; locking the session instead");
                // Without a lock callback the chain ends here and reports failure to `done`, if
                // one was given.
                if (self && self->m_lockSession)
                    self->m_lockSession(done);
                else if (done)
                    done(false);
            },
            done);
    };
    if (m_gnome)
        callSetActive(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"), freedesktop,
                      done);
    else
        freedesktop(false);
}

void DesktopScreenSaver::callSetActive(const QString& service, const QString& path, SystemControl::Done orElse,
                                       SystemControl::Done done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("SetActive"));
    call << true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, service, orElse, done] {
        watcher->deleteLater();
        const QDBusPendingReply<bool> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDBus, "%s did not start: %s", qPrintable(service), qPrintable(reply.error().message()));
            // On error, control passes to `orElse`, the next fallback, which carries `done` in its
            // own capture.
            orElse(false);
            return;
        }
        // Any reply that is not an error counts as started; the returned bool is not inspected.
        if (done)
            done(true);
    });
}
