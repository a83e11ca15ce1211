#include "platform/linux/tray/QtSystemTrayStatusBar.h"

#include "platform/ColorSchemeMonitor.h"
#include "platform/linux/tray/TrayPanelColor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Qt's XEmbed tray icon is a window of this name, at least 22 × 22, that paints the icon fitted into itself.
const char kTrayWindowName[] = "QSystemTrayIconSys";
const char kQtMinimumWidth[] = "rizovoQtMinimumWidth";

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

    // The tray's window may come later than the image (the tray starts after us): it gets the width on showing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == QLatin1String(kTrayWindowName))
            askForWidth(static_cast<QWidget*>(watched));
        return false;
    }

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
        if (!m_icon.isVisible()) {
            qApp->installEventFilter(this);
            m_icon.show();
        }
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->objectName() == QLatin1String(kTrayWindowName))
                askForWidth(window);
        }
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
    // Qt's tray window is square, so XEmbed trays fit the wide image into a square as StatusNotifierItem hosts
    // do. Trays that honour the width a window asks for (trayer, for one) show it whole when the window asks
    // for the image's width; never narrower than Qt's own minimum.
    void askForWidth(QWidget* window) const
    {
        if (m_shown.isNull())
            return;
        if (!window->property(kQtMinimumWidth).isValid())
            window->setProperty(kQtMinimumWidth, window->minimumWidth());
        const qreal ratio = m_shown.devicePixelRatio() > 0 ? m_shown.devicePixelRatio() : 1.0;
        const int wanted =
            std::max(window->property(kQtMinimumWidth).toInt(), int(std::ceil(m_shown.width() / ratio - 1e-6)));
        if (window->minimumWidth() == wanted)
            return;
        window->setMinimumWidth(wanted);
        window->resize(wanted, window->height());
    }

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
