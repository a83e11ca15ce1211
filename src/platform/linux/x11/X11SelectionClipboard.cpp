/*
 * Reads the text of the CLIPBOARD selection over a connection of its own, and writes text through
 * Qt's clipboard. Each `readText` owns a `Read` with its own 1×1 window and deadline.
 * `requestConversion` asks the owner for text, `processEvents` routes SelectionNotify and
 * PropertyNotify events to the read by window, and `takeProperty` gathers the data in one or more
 * pieces. `finish` then removes the read, destroys its window and calls its reply.
 */
#include "platform/linux/x11/X11SelectionClipboard.h"

#include "core/LogCategories.h"
#include "platform/linux/x11/X11ErrorTrap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status // Xlib's macro; ClipboardText::Status is meant below

// `hasContext` separates a read begun without a context, which always gets its reply, from one
// whose context has since been destroyed: then the QPointer is null and the reply is dropped.
struct X11SelectionClipboard::Read
{
    QPointer<QObject> context;
    bool hasContext = false;
    Reply reply;
    Window window = 0;
    Atom target = 0;
    bool incremental = false;
    QByteArray data;
    QTimer deadline;
};

X11SelectionClipboard::X11SelectionClipboard(const QByteArray& displayName, QObject* parent) : QObject(parent)
{
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display)
        return;
    X11ErrorTrap::watch(m_display);
    m_clipboardAtom = XInternAtom(m_display, "CLIPBOARD", False);
    m_utf8Atom = XInternAtom(m_display, "UTF8_STRING", False);
    m_incrAtom = XInternAtom(m_display, "INCR", False);
    // The owner writes the text into this property on the read's window.
    m_propertyAtom = XInternAtom(m_display, "RIZOVO_CLIPBOARD", False);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11SelectionClipboard::processEvents);
}

X11SelectionClipboard::~X11SelectionClipboard()
{
    if (!m_display)
        return;
    for (const auto& read : m_reads)
        XDestroyWindow(m_display, read->window);
    m_reads.clear();
    m_notifier.reset();
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
}

void X11SelectionClipboard::readText(QObject* context, Reply reply)
{
    auto read = std::make_unique<Read>();
    read->context = context;
    read->hasContext = context != nullptr;
    read->reply = std::move(reply);
    // Each Read lives on the heap, so `current` keeps its address while `m_reads` grows, and the
    // lambdas below can hold it by reference.
    Read& current = *read;
    m_reads.push_back(std::move(read));
    current.deadline.setSingleShot(true);
    connect(&current.deadline, &QTimer::timeout, this, [this, &current] {
        qCWarning(lcX11, "The clipboard's owner did not hand over its text within %d ms; nothing is sent",
                  readTimeoutMsecs);
        finish(current, {ClipboardText::Status::TimedOut, {}});
    });
    if (!m_display) {
        qCWarning(lcX11, "The clipboard cannot be read: no X display");
        // Without a display, the deadline is never started, and the Unavailable reply still comes
        // later from the event loop rather than within this call.
        QTimer::singleShot(0, this, [this, &current] { finish(current, {ClipboardText::Status::Unavailable, {}}); });
        return;
    }
    current.deadline.start(readTimeoutMsecs);
    // A window of its own per read: the owner's answer and the pieces of a large text arrive as its events.
    current.window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, current.window, PropertyChangeMask);
    requestConversion(current, m_utf8Atom);
}

void X11SelectionClipboard::requestConversion(Read& read, unsigned long target)
{
    read.target = target;
    XConvertSelection(m_display, m_clipboardAtom, target, m_propertyAtom, read.window, CurrentTime);
    XFlush(m_display);
    // Events already queued by Xlib raise no notifier.
    QTimer::singleShot(0, this, &X11SelectionClipboard::processEvents);
}

void X11SelectionClipboard::processEvents()
{
    if (!m_display)
        return;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        Window window = 0;
        if (event.type == SelectionNotify)
            window = event.xselection.requestor;
        else if (event.type == PropertyNotify)
            window = event.xproperty.window;
        else
            continue;
        Read* read = nullptr;
        for (const auto& candidate : m_reads) {
            if (candidate->window == window)
                read = candidate.get();
        }
        if (!read)
            continue;
        if (event.type == SelectionNotify) {
            // A None property means the owner refused the target. UTF8_STRING falls back to STRING
            // once, and a second refusal ends with NoText.
            if (event.xselection.property != None) {
                takeProperty(*read);
            } else if (read->target == m_utf8Atom) {
                requestConversion(*read, XA_STRING); // an older owner may offer Latin-1 text only
            } else {
                finish(*read, {ClipboardText::Status::NoText, {}});
            }
        } else if (read->incremental && event.xproperty.atom == m_propertyAtom &&
                   event.xproperty.state == PropertyNewValue) {
            takeProperty(*read);
        }
    }
}

void X11SelectionClipboard::takeProperty(Read& read)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    // Read and delete in one request; deleting tells an incremental owner to send the next piece.
    const long room = long((readLimitBytes - read.data.size()) / 4 + 1);
    const int status = XGetWindowProperty(m_display, read.window, m_propertyAtom, 0, room, True, AnyPropertyType, &type,
                                          &format, &items, &after, &value);
    XFlush(m_display);
    if (status != Success || type == None) {
        if (value)
            XFree(value);
        finish(read, {ClipboardText::Status::NoText, {}});
        return;
    }
    // The INCR value is only a size, and is discarded. The deletion above has already asked the
    // owner for the first piece.
    if (type == m_incrAtom && !read.incremental) {
        XFree(value);
        read.incremental = true; // the pieces follow as new values of the property
        return;
    }
    // Xlib returns format-32 data as longs, so each such item takes sizeof(long) bytes.
    const qsizetype bytes = qsizetype(items) * (format == 32 ? qsizetype(sizeof(long)) : format / 8);
    read.data.append(reinterpret_cast<const char*>(value), bytes);
    XFree(value);
    // An incremental transfer ends with a piece of zero length; otherwise one read holds the whole
    // text.
    const bool whole = read.incremental ? bytes == 0 : true;
    // Past the limit, or with bytes still left in a single transfer, the text is cut to at most
    // `readLimitBytes` by `fromUtf8Prefix`.
    if (read.data.size() > readLimitBytes || (!read.incremental && after > 0)) {
        finish(read, {ClipboardText::Status::Text, ClipboardText::fromUtf8Prefix(read.data, readLimitBytes)});
        return;
    }
    if (!whole)
        return;
    const QString text = read.target == XA_STRING ? QString::fromLatin1(read.data) : QString::fromUtf8(read.data);
    finish(read, {ClipboardText::Status::Text, text});
}

void X11SelectionClipboard::finish(Read& read, ClipboardText result)
{
    std::unique_ptr<Read> owned;
    // Found by address. A read that is already finished is not found, so a late timeout or a
    // second call does nothing.
    for (auto it = m_reads.begin(); it != m_reads.end(); ++it) {
        if (it->get() == &read) {
            owned = std::move(*it);
            m_reads.erase(it);
            break;
        }
    }
    if (!owned)
        return;
    owned->deadline.stop();
    if (m_display && owned->window) {
        XDestroyWindow(m_display, owned->window);
        XFlush(m_display);
    }
    const bool wanted = !owned->hasContext || owned->context;
    Reply reply = std::move(owned->reply);
    // Deleted later: this may run inside the read's own timer.
    QTimer::singleShot(0, this, [dead = std::shared_ptr<Read>(owned.release())] {});
    // The reply runs last, after the read has left `m_reads` and its window is gone.
    if (wanted && reply)
        reply(result);
}

void X11SelectionClipboard::setText(const QString& text)
{
    // Writes through Qt's clipboard, not through this connection; without a clipboard nothing
    // happens.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}
