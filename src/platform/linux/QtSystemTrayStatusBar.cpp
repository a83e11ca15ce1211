#include "platform/linux/QtSystemTrayStatusBar.h"

#include "platform/ColorSchemeMonitor.h"
#include "platform/linux/tray/TrayPanelColor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

class QtSystemTrayStatusItem final : public StatusItem
{
public:
    QtSystemTrayStatusItem()
    {
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT clicked(QCursor::pos());
            else if (reason == QSystemTrayIcon::DoubleClick)
                Q_EMIT doubleClicked();
        });
        // The menu goes out over DBusMenu to StatusNotifierItem hosts, and pops up on a right click in XEmbed
        // trays.
        connect(m_menu.addAction(QStringLiteral("Rizovo 열기")), &QAction::triggered, this, &StatusItem::openRequested);
        connect(m_menu.addAction(QStringLiteral("사용량 보기")), &QAction::triggered, this,
                &StatusItem::usageRequested);
        m_menu.addSeparator();
        connect(m_menu.addAction(QStringLiteral("종료")), &QAction::triggered, this, &StatusItem::quitRequested);
        m_icon.setContextMenu(&m_menu);
    }
    ~QtSystemTrayStatusItem() override { m_icon.hide(); }

    StatusItemForm form() const override { return StatusItemForm::wide; }

    void setImage(const QImage& image) override
    {
        // An unchanged image is not sent again: the animated character repeats most frames.
        if (m_icon.isVisible() && image == m_shown && image.devicePixelRatio() == m_shown.devicePixelRatio())
            return;
        m_shown = image;
        // The cache key of a new pixmap differs from the last one, so the tray repaints the new frame even when
        // the size stays the same.
        m_icon.setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        if (!m_icon.isVisible())
            m_icon.show();
    }

    void setSquareIcons(const QList<QImage>&) override {}
    void setLabel(const QString&, const QString&) override {}

    void setToolTip(const QString& title, const QStringList& lines) override
    {
        const QString text = (QStringList{title} + lines).join(QLatin1Char('\n'));
        if (m_icon.toolTip() != text)
            m_icon.setToolTip(text);
    }

    QRect geometry() const override { return m_icon.geometry(); }

private:
    // Declared first so that it outlives the icon that shows it.
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    QImage m_shown;
};

} // namespace

QtSystemTrayStatusBar::QtSystemTrayStatusBar(const ColorSchemeMonitor* colorScheme)
    : m_colorScheme(colorScheme), m_session(TrayPanelFacts::fromEnvironment())
{
}

std::unique_ptr<StatusItem> QtSystemTrayStatusBar::createItem()
{
    return std::make_unique<QtSystemTrayStatusItem>();
}

qreal QtSystemTrayStatusBar::devicePixelRatio() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

std::optional<QColor> QtSystemTrayStatusBar::panelTextColor() const
{
    // The environment and kdeglobals were read at the start; the colour scheme may change while running.
    TrayPanelFacts facts = m_session;
    if (m_colorScheme)
        facts.prefersDark = m_colorScheme->prefersDark();
    return trayPanelTextColor(facts);
}
