#include "menubar/MenuBarController.h"

#include "core/SymbolCatalog.h"
#include "core/UserDefaults.h"
#include "menubar/MenuBarUsage.h"
#include "menubar/TrayPopover.h"
#include "platform/StatusBar.h"
#include "platform/WakeMonitor.h"

#include <QCursor>
#include <QElapsedTimer>

MenuBarController::MenuBarController(UserDefaults& defaults, MenuBarUsage& usage, StatusBar& statusBar,
                                     WakeMonitor& wakeMonitor, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_usage(usage), m_statusBar(statusBar), m_wakeMonitor(wakeMonitor),
      m_symbolRenderer(
          [](const QString& name, const QSize& size) { return SymbolCatalog::render(name, Qt::black, size); }),
      m_monotonicClock([] {
          static QElapsedTimer timer;
          if (!timer.isValid())
              timer.start();
          return timer.elapsed();
      })
{
}

MenuBarController::~MenuBarController() = default;

void MenuBarController::setTimings(std::chrono::milliseconds beat, std::chrono::milliseconds wakeReload)
{
    m_beatInterval = beat;
    m_wakeReloadDelay = wakeReload;
    if (m_characterTimer)
        m_characterTimer->setInterval(m_beatInterval);
}

void MenuBarController::start()
{
    if (!m_defaultsObserver)
        m_defaultsObserver = connect(&m_defaults, &UserDefaults::changed, this, &MenuBarController::onDefaultsChanged);
    if (!m_wakeObserver) {
        m_wakeObserver = connect(&m_wakeMonitor, &WakeMonitor::didWake, this, [this] {
            // Give the network a moment to come back before asking.
            QTimer::singleShot(m_wakeReloadDelay, this, [this] { m_usage.load(false); });
        });
    }
    if (!m_usageObserver)
        m_usageObserver = connect(&m_usage, &MenuBarUsage::changed, this, &MenuBarController::scheduleRender);
}

void MenuBarController::onDefaultsChanged()
{
    start();
    updateAutoRefresh();
    applyShowIcon();
}

bool MenuBarController::wantsAutoRefresh(const UserDefaults& defaults)
{
    return MenuBarSettings::showIcon(defaults) && MenuBarSettings::read(defaults).showsUsage();
}

void MenuBarController::updateAutoRefresh()
{
    m_usage.setAutoRefreshEnabled(wantsAutoRefresh(m_defaults));
}

void MenuBarController::applyShowIcon()
{
    if (MenuBarSettings::showIcon(m_defaults)) {
        installStatusItem();
        render();
    } else {
        removeStatusItem();
    }
}

void MenuBarController::scheduleRender()
{
    // Redraw one event-loop turn later, so every field of the change is stored; several changes in one
    // turn make one redraw.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_renderQueued = false;
            render();
        },
        Qt::QueuedConnection);
}

void MenuBarController::installStatusItem()
{
    if (m_statusItem)
        return;
    m_statusItem = m_statusBar.createItem();
    connect(m_statusItem.get(), &StatusItem::clicked, this, &MenuBarController::statusItemClicked);
    connect(m_statusItem.get(), &StatusItem::doubleClicked, this, &MenuBarController::statusItemDoubleClicked);
    connect(m_statusItem.get(), &StatusItem::openRequested, this, &MenuBarController::openWindowRequested);
    connect(m_statusItem.get(), &StatusItem::usageRequested, this, &MenuBarController::usagePanelRequested);
    connect(m_statusItem.get(), &StatusItem::quitRequested, this, &MenuBarController::quitRequested);
}

void MenuBarController::setPopover(TrayPopover* popover)
{
    disconnect(m_popoverObserver);
    m_popover = popover;
    if (m_popover) {
        m_popoverObserver = connect(m_popover, &TrayPopover::closedByOutsidePress, this,
                                    [this] { m_clickRule.closedByOutsidePress(m_monotonicClock()); });
    }
}

void MenuBarController::statusItemClicked()
{
    if (!m_popover) {
        if (m_clickHandler)
            m_clickHandler();
        return;
    }
    apply(m_clickRule.click(m_monotonicClock(), m_popover->isPopoverShown()));
}

void MenuBarController::statusItemDoubleClicked()
{
    if (m_popover)
        apply(m_clickRule.doubleClick(m_monotonicClock(), m_popover->isPopoverShown()));
}

void MenuBarController::apply(TrayClickRule::Action action)
{
    switch (action) {
    case TrayClickRule::Action::none:
        break;
    case TrayClickRule::Action::close:
        m_popover->closePopover();
        break;
    case TrayClickRule::Action::open:
        // Every opening shows fresh numbers, whatever the age of the last attempt.
        m_usage.load(false);
        m_popover->showPopover(m_statusItem ? m_statusItem->geometry() : QRect(), QCursor::pos());
        break;
    }
}

void MenuBarController::removeStatusItem()
{
    if (m_popover && m_popover->isPopoverShown())
        m_popover->closePopover();
    stopCharacterClock();
    m_statusItem.reset();
}

void MenuBarController::stopCharacterClock()
{
    m_characterTimer.reset();
    m_characterBeat = 0;
}

void MenuBarController::updateCharacterClock(const MenuBarSettings& settings)
{
    if (settings.style != MenuBarStyle::character || !settings.characterAnimates) {
        stopCharacterClock();
        return;
    }
    if (m_characterTimer)
        return;
    m_characterTimer = std::make_unique<QTimer>();
    m_characterTimer->setInterval(m_beatInterval);
    m_characterTimer->setTimerType(Qt::CoarseTimer);
    connect(m_characterTimer.get(), &QTimer::timeout, this, [this] {
        m_characterBeat = (m_characterBeat + 1) % characterBeatCount;
        render();
    });
    m_characterTimer->start();
}

void MenuBarController::render()
{
    if (!m_statusItem)
        return;
    const MenuBarSettings settings = MenuBarSettings::read(m_defaults);
    const std::optional<double> value =
        settings.showsUsage() ? m_usage.utilization(settings.bucket) : std::optional<double>();
    updateCharacterClock(settings);

    TrayAppearance appearance;
    appearance.devicePixelRatio = m_statusBar.devicePixelRatio();
    appearance.labelColor = m_statusBar.textColor();
    appearance.symbolImage = m_symbolRenderer;
    const bool blink = m_characterBeat == blinkBeat;
    const std::optional<StatusImage> image = makeTrayImage(settings, value, blink, appearance);
    m_statusItem->setImage(image ? image->image : QImage());

    const std::optional<QString> failure =
        settings.showsUsage() && !value ? m_usage.failureText() : std::optional<QString>();
    m_statusItem->setToolTip(tooltipLines(settings, value, failure).join(QLatin1Char('\n')));
}
