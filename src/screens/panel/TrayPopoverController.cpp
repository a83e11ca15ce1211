#include "screens/panel/TrayPopoverController.h"

#include "platform/OutsideClickMonitor.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/PopoverPlacement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

TrayPopoverController::TrayPopoverController(FloatingEngine& qml, OutsideClickMonitor* clicks, QObject* parent)
    : TrayPopover(parent), m_qml(qml), m_clicks(clicks), m_quit([] { QCoreApplication::quit(); })
{
}

TrayPopoverController::~TrayPopoverController()
{
    m_watch.reset();
    if (QQuickView* window = m_window.data()) {
        m_window = nullptr;
        window->removeEventFilter(this);
        window->disconnect(this);
        delete window;
    }
}

void TrayPopoverController::showPopover(const QRect& iconGeometry, const QPoint& pointer)
{
    if (m_window)
        return;
    std::unique_ptr<QQuickView> view =
        m_qml.createView(QStringLiteral("MenuBarPanel.qml"), {{QStringLiteral("popover"), QVariant::fromValue(this)}});
    view->setTitle(QStringLiteral("Rizovo"));
    // A tool window: out of the taskbar, above the others, without a frame; unlike the usage panel it takes the
    // keyboard, so Escape closes it and its buttons work from the keyboard.
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view->installEventFilter(this);

    m_anchor = PopoverPlacement::anchor(iconGeometry, pointer);
    QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_screen = screen;
    m_wasActive = false;
    m_window = view.release();
    place();
    if (QQuickItem* root = m_window->rootObject()) {
        connect(root, &QQuickItem::implicitWidthChanged, this, &TrayPopoverController::scheduleResize);
        connect(root, &QQuickItem::implicitHeightChanged, this, &TrayPopoverController::scheduleResize);
    }
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (!m_window)
            return;
        if (m_window->isActive())
            m_wasActive = true;
        else if (m_wasActive)
            closePopover(); // the focus went to another window
    });
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    if (m_clicks) {
        m_watch = m_clicks->watch(m_window, [this] {
            closePopover();
            Q_EMIT closedByOutsidePress();
        });
    }
}

void TrayPopoverController::closePopover()
{
    if (!m_window)
        return;
    m_watch.reset();
    QQuickView* window = m_window;
    m_window = nullptr;
    window->disconnect(this);
    window->removeEventFilter(this);
    if (QQuickItem* root = window->rootObject())
        root->disconnect(this);
    window->setVisible(false);
    // Its own buttons close it from inside their handlers.
    window->deleteLater();
}

void TrayPopoverController::openMainWindow()
{
    closePopover();
    if (m_showMainWindow)
        m_showMainWindow();
}

void TrayPopoverController::quit()
{
    closePopover();
    if (m_quit)
        m_quit();
}

bool TrayPopoverController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closePopover();
        return true;
    }
    return TrayPopover::eventFilter(watched, event);
}

void TrayPopoverController::place()
{
    const QQuickItem* root = m_window ? m_window->rootObject() : nullptr;
    if (!root)
        return;
    const QSize size(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QRect screen = m_screen ? m_screen->geometry() : QRect(QPoint(0, 0), size);
    const QRect available = m_screen ? m_screen->availableGeometry() : screen;
    m_window->setGeometry(PopoverPlacement::frame(size, m_anchor, screen, available));
}

void TrayPopoverController::scheduleResize()
{
    if (m_resizeQueued)
        return;
    m_resizeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resizeQueued = false;
            place();
        },
        Qt::QueuedConnection);
}
