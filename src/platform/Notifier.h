#pragma once

#include <QList>
#include <QObject>
#include <QString>

/// One choice offered on a notification: the key reported back and the label shown.
struct NotificationAction
{
    QString key;
    QString label;
};

/// A desktop notification: a summary, a plain-text body and the actions the user may choose.
struct Notification
{
    /// The sending application's name, as the desktop shows it.
    QString appName;
    /// An icon name of the icon theme (the application's own), or empty.
    QString appIcon;
    /// The desktop-file id without ".desktop", for desktops that group notices by application; may be empty.
    QString desktopEntry;
    QString summary;
    /// Plain text: the backend escapes it where the desktop reads markup.
    QString body;
    QList<NotificationAction> actions;
};

/// The desktop's notifications (bubbles, never modal windows). Sending never blocks and never fails loudly:
/// without a notification service nothing is shown.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Notifier() override = default;

    /// Shows `notification`.
    virtual void send(const Notification& notification) = 0;

Q_SIGNALS:
    /// The user chose the action `key` on one of the notifications sent here.
    void actionInvoked(const QString& key);
};
