#include "screens/panel/UsagePanelController.h"

#include "platform/Compositing.h"
#include "platform/OutsideClickMonitor.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/UsagePanelRules.h"
#include "usage/UsageViewModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

UsagePanelController::UsagePanelController(UsageViewModel& usage, FloatingEngine& qml, OutsideClickMonitor* clicks,
                                           const Compositing* compositing, QObject* parent)
    : QObject(parent), m_usage(usage), m_qml(qml), m_clicks(clicks), m_compositing(compositing)
{
}

UsagePanelController::~UsagePanelController()
{
    m_watch.reset();
    if (QQuickView* window = m_window.data()) {
        m_window = nullptr;
        window->disconnect(this);
        delete window;
    }
}

void UsagePanelController::toggleUsagePanel()
{
    if (isShown())
        close();
    else
        show();
}

void UsagePanelController::show()
{
    if (m_window)
        return;
    // Without a compositing manager transparent pixels turn black: then the panel is an opaque square.
    const bool translucent = m_compositing && m_compositing->isActive();
    std::unique_ptr<QQuickView> view =
        m_qml.createView(QStringLiteral("UsagePanelView.qml"), {{QStringLiteral("translucent"), translucent},
                                                                {QStringLiteral("shadowMargin"), shadowMargin}});
    view->setTitle(QStringLiteral("Claude 사용량"));
    // Above other windows, out of the taskbar and the window switcher, and never focused: the application in
    // front keeps the keyboard. The window manager is bypassed so none of them decorates, places or focuses it.
    view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::X11BypassWindowManagerHint);
    if (translucent) {
        QSurfaceFormat format = view->format();
        format.setAlphaBufferSize(8);
        view->setFormat(format);
        view->setColor(Qt::transparent);
    }

    // The screen the user is looking at: the one under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_screen = screen;
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    m_window = view.release();
    const QSize size = UsagePanelRules::limitedSize(fittingSize(), visible.size());
    m_window->setGeometry(
        UsagePanelRules::keptInside(QRect(UsagePanelRules::panelOrigin(visible, size), size), visible));

    if (QQuickItem* root = m_window->rootObject()) {
        connect(root, &QQuickItem::implicitWidthChanged, this, &UsagePanelController::scheduleResize);
        connect(root, &QQuickItem::implicitHeightChanged, this, &UsagePanelController::scheduleResize);
    }
    m_window->setVisible(true);
    if (m_clicks)
        m_watch = m_clicks->watch(m_window, [this] { close(); });
    Q_EMIT shownChanged();

    if (!m_usage.lastAttemptIsFresh())
        m_usage.load(false);
}

void UsagePanelController::close()
{
    if (!m_window)
        return;
    m_watch.reset();
    QQuickView* window = m_window;
    m_window = nullptr;
    window->disconnect(this);
    if (QQuickItem* root = window->rootObject())
        root->disconnect(this);
    window->setVisible(false);
    // A button of the panel may be closing it from inside its own handler.
    window->deleteLater();
    Q_EMIT shownChanged();
}

QSize UsagePanelController::fittingSize() const
{
    const QQuickItem* root = m_window ? m_window->rootObject() : nullptr;
    if (!root)
        return {};
    return QSize(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
}

void UsagePanelController::scheduleResize()
{
    // Resize once the change has settled: several properties change in one turn.
    if (m_resizeQueued)
        return;
    m_resizeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resizeQueued = false;
            resizeToFit();
        },
        Qt::QueuedConnection);
}

void UsagePanelController::resizeToFit()
{
    if (!m_window)
        return;
    const QRect visible = m_screen ? m_screen->availableGeometry() : m_window->geometry();
    const QSize size = UsagePanelRules::limitedSize(fittingSize(), visible.size());
    if (const std::optional<QRect> frame = UsagePanelRules::resizedAroundCentre(m_window->geometry(), size, visible))
        m_window->setGeometry(*frame);
}
