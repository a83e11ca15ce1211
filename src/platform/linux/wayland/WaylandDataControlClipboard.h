#pragma once

#include "platform/Clipboard.h"

#include <QByteArrayList>
#include <QHash>
#include <QObject>

#include <list>
#include <memory>

class WaylandClient;
struct wl_seat;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;

/// The clipboard through the compositor's data-control protocol (`zwlr_data_control_manager_v1`: wlroots
/// compositors, KDE Plasma), which lets a client read the selection without having the keyboard focus.
///
/// The compositor tells us each new selection and its MIME types as it is set. A read first waits for the
/// compositor to answer a sync request (so a selection set just before the press is the one read), then asks the
/// owner to write the text into a pipe, which is read from the event loop: at most `readLimitBytes`, and given
/// up after `readTimeoutMsecs` (a stopped owner never writes nor closes it). Writing goes through Qt's clipboard.
class WaylandDataControlClipboard final : public QObject, public Clipboard
{
    Q_OBJECT

public:
    explicit WaylandDataControlClipboard(std::shared_ptr<WaylandClient> client, QObject* parent = nullptr);
    ~WaylandDataControlClipboard() override;

    /// True when the compositor offers data control and a seat.
    static bool isOffered(const WaylandClient& client);
    /// True while the data device works.
    bool isAvailable() const;

    void readText(QObject* context, Reply reply) override;
    void setText(const QString& text) override;

    /// The MIME type to ask for among `offered`, best first: UTF-8 text, then plain text; empty when none is text.
    static QByteArray preferredTextType(const QByteArrayList& offered);

private:
    struct Read;

    void startTransfer(Read& read);
    void finish(Read& read, ClipboardText result);
    void dropDevice();

    std::shared_ptr<WaylandClient> m_client;
    wl_seat* m_seat = nullptr;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    /// Offers announced and not yet used as the selection, with their MIME types.
    QHash<zwlr_data_control_offer_v1*, QByteArrayList> m_offers;
    zwlr_data_control_offer_v1* m_selection = nullptr;
    QByteArrayList m_selectionTypes;
    std::list<std::unique_ptr<Read>> m_reads;
};
