#include "platform/linux/tray/TrayHostStatusBar.h"

#include "core/LogCategories.h"
#include "platform/linux/dbus/DBusNameOwner.h"
#include "platform/linux/tray/StatusNotifierItem.h"

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kCallTimeoutMs = 5000;

// Shows Qt's XEmbed icon or our StatusNotifierItem by the presence of the watcher, and passes everything
// through to the one it shows.
class HostFollowingItem final : public StatusItem
{
public:
    /// Without a watcher to follow (no session bus), Qt's XEmbed icon at once.
    HostFollowingItem(DBusNameOwner* watcher, QtSystemTrayStatusBar& xembed) : m_xembed(xembed)
    {
        if (!watcher) {
            follow(QString());
            return;
        }
        connect(watcher, &DBusNameOwner::ownerChanged, this, &HostFollowingItem::follow);
        if (watcher->isKnown())
            follow(watcher->owner());
    }

    StatusItemForm form() const override { return m_shown ? m_shown->form() : StatusItemForm::wide; }
    void setImage(const QImage& image) override
    {
        if (m_shown)
            m_shown->setImage(image);
    }
    void setSquareIcons(const QList<QImage>& icons) override
    {
        if (m_shown)
            m_shown->setSquareIcons(icons);
    }
    void setLabel(const QString& label, const QString& guide) override
    {
        if (m_shown)
            m_shown->setLabel(label, guide);
    }
    void setToolTip(const QString& title, const QStringList& lines) override
    {
        if (m_shown)
            m_shown->setToolTip(title, lines);
    }
    QRect geometry() const override { return m_shown ? m_shown->geometry() : QRect(); }

private:
    void follow(const QString& watcherOwner)
    {
        // Our item follows the watcher by itself from now on.
        if (m_shown && m_shown->form() == StatusItemForm::square)
            return;
        if (watcherOwner.isEmpty()) {
            if (!m_shown)
                show(m_xembed.createItem());
            return;
        }
        if (m_shown)
            qCInfo(lcTray) << "a StatusNotifierItem host appeared; the tray icon moves to it";
        // Qt's icon goes first, so the desktop never shows both.
        m_shown.reset();
        show(std::make_unique<StatusNotifierItem>());
    }

    void show(std::unique_ptr<StatusItem> item)
    {
        m_shown = std::move(item);
        StatusItem* shown = m_shown.get();
        connect(shown, &StatusItem::clicked, this, &StatusItem::clicked);
        connect(shown, &StatusItem::doubleClicked, this, &StatusItem::doubleClicked);
        connect(shown, &StatusItem::openRequested, this, &StatusItem::openRequested);
        connect(shown, &StatusItem::usageRequested, this, &StatusItem::usageRequested);
        connect(shown, &StatusItem::quitRequested, this, &StatusItem::quitRequested);
        connect(shown, &StatusItem::formChanged, this, &StatusItem::formChanged);
        // New and empty: the owner draws it again.
        Q_EMIT formChanged();
    }

    QtSystemTrayStatusBar& m_xembed;
    std::unique_ptr<StatusItem> m_shown;
};

} // namespace

TrayHostStatusBar::TrayHostStatusBar(const QDBusConnection& sessionBus, const ColorSchemeMonitor* colorScheme)
    : m_xembed(colorScheme)
{
    // Without a session bus no StatusNotifierItem host can be reached.
    if (sessionBus.isConnected())
        m_watcher = std::make_unique<DBusNameOwner>(sessionBus, kWatcherService, kCallTimeoutMs);
}

TrayHostStatusBar::~TrayHostStatusBar() = default;

std::unique_ptr<StatusItem> TrayHostStatusBar::createItem()
{
    return std::make_unique<HostFollowingItem>(m_watcher.get(), m_xembed);
}

StatusItemForm TrayHostStatusBar::form() const
{
    return m_watcher && !m_watcher->owner().isEmpty() ? StatusItemForm::square : StatusItemForm::wide;
}
