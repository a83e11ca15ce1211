#pragma once

#include "platform/DisplayConfig.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <list>
#include <memory>

class WaylandClient;
struct wl_output;
struct zwlr_output_configuration_v1;
struct zwlr_output_head_v1;
struct zwlr_output_manager_v1;
struct zwlr_output_mode_v1;

/// Displays of a wlroots compositor through its output management (`zwlr_output_manager_v1`). The compositor
/// tells us every output (head), its modes, position and whether it is on, and keeps telling changes; the
/// questions are answered from that. Mirroring applies one configuration that puts every display at the main
/// one's position with a mode of one size that all of them have (where one is common), and ending it places them
/// side by side from the left in the compositor's order.
///
/// Debian's sway 1.7 reports headless outputs as disabled and without modes: when no output says it is on, every
/// output counts, each configuration still sets every output's enabled state and position, and a size nobody
/// reports is taken from the output's `wl_output` mode.
class WlrDisplayConfig final : public QObject, public DisplayConfig
{
    Q_OBJECT

public:
    explicit WlrDisplayConfig(std::shared_ptr<WaylandClient> client, QObject* parent = nullptr);
    ~WlrDisplayConfig() override;

    static bool isOffered(const WaylandClient& client);

    QList<DisplayId> onlineDisplays() const override;
    DisplayId mainDisplay() const override;
    bool isInMirrorSet(DisplayId display) const override;
    bool configureMirroring(const QList<DisplayId>& displays, DisplayId target) override;

    struct Mode
    {
        zwlr_output_mode_v1* proxy = nullptr;
        QSize size;
        int refresh = 0;
        bool preferred = false;
    };
    struct Head
    {
        DisplayId id = 0;
        zwlr_output_head_v1* proxy = nullptr;
        QString name;
        bool enabled = false;
        QPoint position;
        bool hasPosition = false;
        zwlr_output_mode_v1* currentMode = nullptr;
        QList<Mode> modes;
    };

    /// The size that every one of `heads` offers as a mode (largest first by area), if any. Heads that report no
    /// modes do not count.
    static std::optional<QSize> commonModeSize(const QList<Head>& heads);

private:
    struct OutputInfo
    {
        wl_output* proxy = nullptr;
        QString name;
        QSize size;
    };

    const Head* head(DisplayId id) const;
    QSize sizeOf(const Head& head) const;
    QList<const Head*> counted() const;
    void apply(const QList<DisplayId>& displays, DisplayId target, bool retry);

    /// A configuration sent and not answered yet, with what it was asked for.
    struct Pending
    {
        WlrDisplayConfig* self = nullptr;
        zwlr_output_configuration_v1* proxy = nullptr;
        QList<DisplayId> displays;
        DisplayId target = 0;
        bool retry = false;
    };
    void answered(Pending* pending, const char* outcome);

    std::shared_ptr<WaylandClient> m_client;
    std::list<Pending> m_pending;
    zwlr_output_manager_v1* m_manager = nullptr;
    uint32_t m_serial = 0;
    DisplayId m_nextId = 1;
    QList<Head> m_heads;
    QList<OutputInfo> m_outputs;
};
