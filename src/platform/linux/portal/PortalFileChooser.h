#pragma once

#include "platform/FileChooser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

class DBusNameOwner;

/// The desktop's own file chooser through the freedesktop FileChooser portal (`OpenFile`), never blocking: the
/// call returns a request object at once, and the answer is that object's `Response` signal, accepted only from
/// the connection that owns the portal's name. When the session has no portal, or the portal refuses or does
/// not answer the call, the request goes to `fallback` (Qt's own dialog) instead.
class PortalFileChooser final : public FileChooser
{
    Q_OBJECT

public:
    /// `callTimeoutMs`: how long the portal may take to accept a request before the fallback shows instead.
    PortalFileChooser(const QDBusConnection& bus, std::unique_ptr<FileChooser> fallback, int callTimeoutMs = 5000,
                      QObject* parent = nullptr);
    ~PortalFileChooser() override;

    bool choose(const Request& request, QObject* context, Done done) override;
    bool isOpen() const override;

    /// The request object path a portal gives for `token` to the connection with unique name `uniqueName`.
    static QString requestPath(const QString& uniqueName, const QString& token);
    /// The options of an `OpenFile` call for `request` with the handle token `token`.
    static QVariantMap openFileOptions(const Request& request, const QString& token);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    struct Pending
    {
        Request request;
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
        QString path;   // the request object whose Response answers
        QString portal; // unique name of the portal that accepted the call; empty until it has
        bool accepted = false;
        /// An answer that came before the portal's owner was known, kept until the reply names the portal.
        std::optional<QDBusMessage> early;
    };

    void watchResponse(const QString& path);
    void unwatchResponse();
    void answer(uint response, const QVariantMap& results);
    void finish(const QString& chosen);
    void fallBack();
    void closeRequest(const QString& path, const QString& portal);

    QDBusConnection m_bus;
    std::unique_ptr<FileChooser> m_fallback;
    int m_callTimeoutMs;
    DBusNameOwner* m_owner = nullptr;
    std::optional<Pending> m_pending;
    QString m_watchedPath;
    quint64 m_tokens = 0;
};
