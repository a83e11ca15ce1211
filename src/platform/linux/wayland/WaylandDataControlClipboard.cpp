/*
 * Reads the clipboard's text through the wlr data-control protocol and writes it through Qt.
 * Device events keep the current selection offer and its MIME types up to date. readText queues a
 * Read and sends a display sync, and the answer to that sync calls startTransfer, which asks the
 * owner to write into a pipe and reads the pipe without blocking. Every Read ends in finish,
 * whether by end of data, the size limit, an error, its deadline or a broken connection, and its
 * reply is called at most once.
 */
#include "platform/linux/wayland/WaylandDataControlClipboard.h"

#include "core/LogCategories.h"
#include "platform/linux/wayland/WaylandClient.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Holds one pending read. It stays in m_reads until finish takes it, so its address stays fixed
// for the lambdas and the sync callback that refer to it.
struct WaylandDataControlClipboard::Read
{
    WaylandDataControlClipboard* owner = nullptr;
    QPointer<QObject> context;
    // Tells a read that never had a context apart from one whose context was destroyed, since both
    // leave the QPointer null.
    bool hasContext = false;
    Reply reply;
    wl_callback* sync = nullptr;
    int fd = -1;
    QByteArray data;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer deadline;

    ~Read()
    {
        // The notifier is destroyed before the descriptor it watches is closed, and a sync still
        // pending is destroyed so its callback cannot reach a freed Read.
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
        if (sync)
            wl_callback_destroy(sync);
    }
};

namespace {

const zwlr_data_control_offer_v1_listener* offerListener()
{
    static const zwlr_data_control_offer_v1_listener listener = {
        [](void* data, zwlr_data_control_offer_v1* offer, const char* mimeType) {
            // The listener's data is the m_offers hash, so each advertised MIME type is appended
            // to its offer's entry.
            auto* offers = static_cast<QHash<zwlr_data_control_offer_v1*, QByteArrayList>*>(data);
            (*offers)[offer].append(QByteArray(mimeType));
        }};
    return &listener;
}

} // namespace

WaylandDataControlClipboard::WaylandDataControlClipboard(std::shared_ptr<WaylandClient> client, QObject* parent)
    : QObject(parent), m_client(std::move(client))
{
    if (!m_client || !m_client->isConnected() || !isOffered(*m_client))
        return;
    // Only the first seat offered is bound.
    m_seat = static_cast<wl_seat*>(m_client->bind(&wl_seat_interface, 1));
    // Version 1: the regular selection only, no primary selection to follow.
    m_manager = static_cast<zwlr_data_control_manager_v1*>(m_client->bind(&zwlr_data_control_manager_v1_interface, 1));
    m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
    static const zwlr_data_control_device_v1_listener deviceListener = {
        // data_offer: a new offer, its MIME types follow.
        [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            auto* self = static_cast<WaylandDataControlClipboard*>(data);
            self->m_offers.insert(offer, {});
            zwlr_data_control_offer_v1_add_listener(offer, offerListener(), &self->m_offers);
        },
        // selection: the offer that is the clipboard now, or none.
        [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            auto* self = static_cast<WaylandDataControlClipboard*>(data);
            if (self->m_selection && self->m_selection != offer)
                zwlr_data_control_offer_v1_destroy(self->m_selection);
            self->m_selection = offer;
            // The offer's types move out of m_offers, which keeps only offers that are not the
            // selection; announcing the current offer again does not destroy it.
            self->m_selectionTypes = offer ? self->m_offers.take(offer) : QByteArrayList{};
        },
        // finished: the device is gone (its seat went away).
        [](void* data, zwlr_data_control_device_v1*) {
            auto* self = static_cast<WaylandDataControlClipboard*>(data);
            qCWarning(lcWayland, "The compositor ended our clipboard device");
            self->dropDevice();
        },
        // primary_selection: not asked for (version 1).
        [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            if (offer)
                zwlr_data_control_offer_v1_destroy(offer);
        }};
    zwlr_data_control_device_v1_add_listener(m_device, &deviceListener, this);
    m_client->flush();
    // finish removes each read from m_reads, so this loop ends once every read has been answered
    // with Unavailable.
    connect(m_client.get(), &WaylandClient::broken, this, [this] {
        // Answer every read now rather than at its deadline.
        while (!m_reads.empty())
            finish(*m_reads.front(), {ClipboardText::Status::Unavailable, {}});
    });
}

WaylandDataControlClipboard::~WaylandDataControlClipboard()
{
    // Pending reads are destroyed first, without calling their replies, while the client and
    // display they use still exist.
    m_reads.clear();
    dropDevice();
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_client)
        m_client->flush();
}

// Also runs when the compositor ends the device; afterwards m_device is null and isAvailable
// returns false.
void WaylandDataControlClipboard::dropDevice()
{
    for (auto it = m_offers.cbegin(); it != m_offers.cend(); ++it)
        zwlr_data_control_offer_v1_destroy(it.key());
    m_offers.clear();
    if (m_selection)
        zwlr_data_control_offer_v1_destroy(m_selection);
    m_selection = nullptr;
    m_selectionTypes.clear();
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    m_device = nullptr;
}

bool WaylandDataControlClipboard::isOffered(const WaylandClient& client)
{
    return client.offers(zwlr_data_control_manager_v1_interface.name) && client.offers(wl_seat_interface.name);
}

bool WaylandDataControlClipboard::isAvailable() const
{
    return m_device && m_client && m_client->isConnected();
}

QByteArray WaylandDataControlClipboard::preferredTextType(const QByteArrayList& offered)
{
    // Earlier entries win, so an offer of text/plain and UTF8_STRING gives UTF8_STRING. No match
    // gives an empty type, which startTransfer answers with NoText.
    static const QByteArrayList preference = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                              "STRING"};
    for (const QByteArray& type : preference) {
        if (offered.contains(type))
            return type;
    }
    return {};
}

void WaylandDataControlClipboard::readText(QObject* context, Reply reply)
{
    auto read = std::make_unique<Read>();
    read->owner = this;
    read->context = context;
    read->hasContext = context != nullptr;
    read->reply = std::move(reply);
    // From here on m_reads owns the Read, and the lambdas capture this reference; finish stops the
    // deadline, so no timeout arrives after the read has ended.
    Read& current = *read;
    m_reads.push_back(std::move(read));
    current.deadline.setSingleShot(true);
    connect(&current.deadline, &QTimer::timeout, this, [this, &current] {
        qCWarning(lcWayland, "The clipboard's owner did not hand over its text within %d ms; nothing is sent",
                  readTimeoutMsecs);
        finish(current, {ClipboardText::Status::TimedOut, {}});
    });
    if (!isAvailable()) {
        qCWarning(lcWayland, "The clipboard cannot be read: the compositor's data control is gone");
        // Answered from the event loop like every other read.
        QTimer::singleShot(0, this, [this, &current] { finish(current, {ClipboardText::Status::Unavailable, {}}); });
        return;
    }
    current.deadline.start(readTimeoutMsecs);
    // Selection events sent before the compositor answers this are read before the answer.
    static const wl_callback_listener syncListener = {[](void* data, wl_callback* callback, uint32_t) {
        auto* answered = static_cast<Read*>(data);
        wl_callback_destroy(callback);
        answered->sync = nullptr;
        answered->owner->startTransfer(*answered);
    }};
    current.sync = wl_display_sync(m_client->display());
    // The sync callback receives only the Read, which is why Read keeps a pointer to its owner.
    wl_callback_add_listener(current.sync, &syncListener, &current);
    m_client->flush();
}

void WaylandDataControlClipboard::startTransfer(Read& read)
{
    const QByteArray type = preferredTextType(m_selectionTypes);
    // If there is no selection, or the selection has no type from the preference list, the read is
    // answered with NoText at once.
    if (!m_selection || type.isEmpty()) {
        finish(read, {ClipboardText::Status::NoText, {}});
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        qCWarning(lcWayland, "No pipe for the clipboard: %s", strerror(errno));
        finish(read, {ClipboardText::Status::Unavailable, {}});
        return;
    }
    // Only our end is non-blocking: the owner writes to its copy of the other end as it likes.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The owner writes into the write end. Once the request is flushed, our copy of that end is
    // closed, so the read sees end of data when the owner closes its own copy.
    zwlr_data_control_offer_v1_receive(m_selection, type.constData(), fds[1]);
    m_client->flush(); // the library sent a copy of the descriptor
    ::close(fds[1]);
    read.fd = fds[0];
    read.notifier = std::make_unique<QSocketNotifier>(read.fd, QSocketNotifier::Read);
    connect(read.notifier.get(), &QSocketNotifier::activated, this, [this, &read] {
        // Drains everything readable in 64 KiB chunks on each wakeup. EAGAIN waits for the next
        // notification; any other error answers NoText.
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(read.fd, buffer, sizeof buffer);
            if (n > 0) {
                read.data.append(buffer, n);
                // Once more than readLimitBytes have arrived, the read ends without waiting for
                // the owner and keeps only a prefix of that length.
                if (read.data.size() > readLimitBytes) {
                    finish(read,
                           {ClipboardText::Status::Text, ClipboardText::fromUtf8Prefix(read.data, readLimitBytes)});
                    return;
                }
                continue;
            }
            if (n == 0) {
                finish(read, {ClipboardText::Status::Text, QString::fromUtf8(read.data)});
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN) {
                qCWarning(lcWayland, "Reading the clipboard failed: %s", strerror(errno));
                finish(read, {ClipboardText::Status::NoText, {}});
            }
            return;
        }
    });
}

void WaylandDataControlClipboard::finish(Read& read, ClipboardText result)
{
    // The read leaves the list first: the reply may start another read.
    std::unique_ptr<Read> owned;
    // The read is found by its address. A read that has already finished is no longer in the list,
    // so a late timeout or notifier does nothing.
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
    if (owned->notifier)
        owned->notifier->setEnabled(false);
    // A read made without a context always gets its reply; a read whose context was destroyed gets
    // none.
    const bool wanted = !owned->hasContext || owned->context;
    Reply reply = std::move(owned->reply);
    // Deleted later: this may run inside the read's own notifier or timer.
    QTimer::singleShot(0, this, [dead = std::shared_ptr<Read>(owned.release())] {});
    if (wanted && reply)
        reply(result);
}

void WaylandDataControlClipboard::setText(const QString& text)
{
    // Writing bypasses the data-control device and goes through Qt's own clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}
