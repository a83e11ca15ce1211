#pragma once

#include "platform/QueuedKeyInjector.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class DBusNameOwner;
class QDBusMessage;
class QDBusPendingCallWatcher;

/// Keyboard input through the desktop's RemoteDesktop portal (`org.freedesktop.portal.RemoteDesktop`, GNOME
/// and KDE Plasma), over the session bus, never blocking.
///
/// The remote-desktop session starts at the first key that needs it, never at launch (starting it shows the
/// desktop's permission dialog): CreateSession, SelectDevices (the keyboard), Start, each answered by a
/// Response signal of its request object. The keys posted meanwhile wait for the answer, at most
/// `startTimeoutMsecs`; a refusal (or no answer) drops them and the availability says the permission is
/// needed, until `requestAccess()` asks again. Where the portal keeps a permission (version 2), the restore
/// token it hands out is given to the token store and offered at the next start, so later runs ask nothing.
///
/// Keys travel as keysyms (NotifyKeyboardKeysym): a shortcut presses its modifier keys around the main key;
/// text is sent character by character, and the desktop finds each keysym in the active layout. Characters
/// that layout cannot type are not sent: the text's job beeps once, logs once, and the availability lists
/// them. Signals are accepted only from the portal's current owner. Posts wait in the shared queue of
/// `QueuedKeyInjector` while the session starts.
class PortalKeyInjector final : public QueuedKeyInjector
{
    Q_OBJECT

public:
    /// Whether the active layout can type a keysym; empty when the layout is unknown (then everything is sent).
    using LayoutCheck = std::function<std::optional<QSet<quint32>>()>;
    /// Keeps the portal's restore token, out of plain files and logs (by default in memory for this run).
    struct TokenStore
    {
        std::function<QString()> load;
        std::function<void(const QString&)> save;
    };

    PortalKeyInjector(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalKeyInjector() override;

    /// True when the portal service is running or can be started on `bus` (asks the bus daemon only).
    static bool portalIsOnBus(const QDBusConnection& bus);

    /// Where the keysyms of the active layout come from (by default: unknown, everything is sent).
    void setLayoutCheck(LayoutCheck check) { m_layout = std::move(check); }
    void setTokenStore(TokenStore store) { m_tokens = std::move(store); }
    void setStartTimeout(int msecs) { m_startTimeoutMsecs = msecs; }
    /// True while a started remote-desktop session takes keys.
    bool sessionRunning() const { return m_state == State::Running; }

    KeySendingAvailability availability() override;
    void requestAccess() override;
    QString unsendableCharacters() const override;

    static constexpr int defaultStartTimeoutMsecs = 30000;
    static QString backendName();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onSessionClosed(const QVariantMap& details, const QDBusMessage& message);

private:
    enum class State { Idle, Probing, Starting, Running, Refused, Unsupported };
    enum class Step { None, CreateSession, SelectDevices, Start };

    void probe();
    void startSession();
    void call(Step step, const QString& method, const QVariantList& arguments, const QString& token);
    void listenForResponse(const QString& path);
    void stopListening();
    void sessionFailed(State state, const char* why);
    void closeSession();
    void runJobs() override;
    bool isWaiting() const override;
    bool waitForPeer(QDeadlineTimer deadline) override;
    bool acceptsJobs() const override;
    void jobQueued() override;
    void runKey(const KeyJob& job);
    void runText(const QString& text);
    void notifyKeysym(quint32 keysym, bool down);
    void dropQueued(const char* why);
    void setState(State state);
    QString nextToken();

    QDBusConnection m_bus;
    DBusNameOwner* m_owner = nullptr;
    LayoutCheck m_layout;
    TokenStore m_tokens;
    QString m_memoryToken;
    int m_startTimeoutMsecs = defaultStartTimeoutMsecs;

    State m_state = State::Idle;
    Step m_step = Step::None;
    uint m_version = 0;
    QString m_requestPath;
    QString m_sessionPath;
    QTimer m_startTimer;
    int m_tokenCounter = 0;

    QHash<quint16, QList<quint32>> m_held; // mac key code → keysyms pressed (modifiers, then the key)
    QList<quint32> m_unsendable;           // keysyms the layout could not type, latest first
    QSet<quint32> m_loggedUnsendable;
};
