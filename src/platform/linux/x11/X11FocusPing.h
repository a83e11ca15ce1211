#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

typedef struct _XDisplay Display;
union _XEvent;

/// Waits, without blocking, until the focused window has read the keys sent so far. A receiving client
/// re-reads the whole keymap after every change and XSync only waits for the server, so before the key
/// injector changes keys under a text, or presses the same key again, it sends the focused window a
/// _NET_WM_PING and waits for the answer: bounded by `pingTimeout`, and asked again until `pingPatience` runs
/// out (a busy receiver, or one that first loads its input tables, answers late). A window that does not
/// answer pings gets a fixed wait instead.
///
/// The owner reads the display's events: it hands them to `isAnswer()`, and when
/// `deadlineReached()` comes it reads what is pending, then calls `askAgain()` or ends the wait.
class X11FocusPing : public QObject
{
    Q_OBJECT

public:
    explicit X11FocusPing(QObject* parent = nullptr);

    /// The connection to ping over; null when there is none.
    void setDisplay(Display* display);
    /// How long one ping waits for the answer (default 250 ms).
    void setPingTimeout(int msecs) { m_pingTimeoutMsecs = msecs; }
    /// How long unanswered pings are sent again (default 5 s).
    void setPingPatience(int msecs) { m_pingPatienceMsecs = msecs; }
    /// The wait for a window that does not answer pings (default 30 ms).
    void setFixedWait(int msecs) { m_fixedWaitMsecs = msecs; }

    /// Starts a wait: a ping when the focused window answers pings, else the fixed wait.
    void start() { send(false); }
    bool isWaiting() const { return m_wait != Wait::Nothing; }
    /// When the current ping or fixed wait runs out.
    QDeadlineTimer deadline() const { return m_deadline; }
    /// Whether an event read from the display answers the current ping.
    bool isAnswer(const _XEvent& event) const;
    /// Once the deadline has passed: pings again while the patience lasts (true), else gives up (false).
    bool askAgain();
    /// Ends the wait.
    void stop();

Q_SIGNALS:
    /// The current ping or fixed wait has run out.
    void deadlineReached();

private:
    enum class Wait { Nothing, Ping, Fixed };

    void send(bool again);
    unsigned long pingTarget(unsigned long focus);

    Display* m_display = nullptr;
    unsigned long m_atomProtocols = 0, m_atomPing = 0;
    Wait m_wait = Wait::Nothing;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
    QElapsedTimer m_since;
    long m_token = 0;
    int m_pingTimeoutMsecs = 250;
    int m_pingPatienceMsecs = 5000;
    int m_fixedWaitMsecs = 30;
};
