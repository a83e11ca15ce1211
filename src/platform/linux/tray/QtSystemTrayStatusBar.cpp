#include "platform/linux/tray/QtSystemTrayStatusBar.h"

#include "platform/ColorSchemeMonitor.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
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
                Q_EMIT clicked();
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

    void setImage(const QImage& image) override
    {
        // The cache key of a new pixmap differs from the last one, so the tray repaints every frame of the
        // character even when the size stays the same.
        m_icon.setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        if (!m_icon.isVisible())
            m_icon.show();
    }

    void setToolTip(const QString& text) override
    {
        if (m_icon.toolTip() != text)
            m_icon.setToolTip(text);
    }

    QRect geometry() const override { return m_icon.geometry(); }

private:
    // Declared first so that it outlives the icon that shows it.
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace

std::unique_ptr<StatusItem> QtSystemTrayStatusBar::createItem()
{
    return std::make_unique<QtSystemTrayStatusItem>();
}

qreal QtSystemTrayStatusBar::devicePixelRatio() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QColor QtSystemTrayStatusBar::textColor() const
{
    // Panels are often darker than windows; the variable lets a user pick the glyph colour for theirs.
    const QColor fromEnvironment(qEnvironmentVariable("RIZOVO_TRAY_TEXT_COLOR"));
    if (fromEnvironment.isValid())
        return fromEnvironment;
    if (m_colorScheme) {
        if (const std::optional<bool> dark = m_colorScheme->prefersDark())
            return *dark ? QColor(Qt::white) : QColor(Qt::black);
    }
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}
