#pragma once

#include "platform/Clipboard.h"

#include <QByteArray>
#include <QObject>

#include <list>
#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

/// The X11 CLIPBOARD selection read on an X connection of our own, from the event loop: the request goes to
/// the selection's owner through the X server, and its answer arrives as events when the owner sends it (in
/// pieces for a large text, the INCR protocol). Nothing waits for the owner: a read is given up after
/// `readTimeoutMsecs` and stops at `readLimitBytes`. Under XWayland this is also the desktop's clipboard (GNOME
/// and others bridge the Wayland clipboard to X clients). Writing goes through Qt's clipboard.
class X11SelectionClipboard final : public QObject, public Clipboard
{
    Q_OBJECT

public:
    /// Uses the display named `displayName`, or $DISPLAY when it is empty.
    explicit X11SelectionClipboard(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11SelectionClipboard() override;

    /// True when the X connection is open.
    bool isAvailable() const { return m_display != nullptr; }

    void readText(QObject* context, Reply reply) override;
    void setText(const QString& text) override;

private:
    struct Read;

    void processEvents();
    void requestConversion(Read& read, unsigned long target);
    void takeProperty(Read& read);
    void finish(Read& read, ClipboardText result);

    Display* m_display = nullptr;
    unsigned long m_clipboardAtom = 0;
    unsigned long m_utf8Atom = 0;
    unsigned long m_incrAtom = 0;
    unsigned long m_propertyAtom = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::list<std::unique_ptr<Read>> m_reads;
};
