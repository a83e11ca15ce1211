/*
 * Keeps the tray icon in step with the settings, the usage model and wake-ups. `start` wires those
 * observers once, and a settings change re-applies auto-refresh and the icon's presence. Usage
 * changes are batched into one queued `render`, which reads the settings, draws the wide image or
 * the square icons and label, and skips drawing when `m_drawn` is unchanged; the tooltip is set
 * every time. Clicks go through `TrayClickRule` to open or close the popover, timed by a
 * replaceable monotonic clock.
 */
#include "menubar/MenuBarController.h"

#include "core/SymbolCatalog.h"
#include "core/UserDefaults.h"
#include "menubar/MenuBarUsage.h"
#include "menubar/SquareStatusIcon.h"
#include "menubar/TrayPopover.h"
#include "platform/WakeMonitor.h"

#include <QCursor>
#include <QElapsedTimer>

MenuBarController::MenuBarController(UserDefaults& defaults, MenuBarUsage& usage, StatusBar& statusBar,
                                     WakeMonitor& wakeMonitor, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_usage(usage), m_statusBar(statusBar), m_wakeMonitor(wakeMonitor),
      m_symbolRenderer(
          [](const QString& name, const QSize& size) { return SymbolCatalog::render(name, Qt::black, size); }),
      m_monotonicClock([] {
          // The static belongs to this one lambda, so every controller shares one timer, started
          // on the first read; the click rule gets milliseconds since then.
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
    // A running character clock takes the new beat at once; a later one reads `m_beatInterval`
    // when created, and each wake reads the reload delay when it fires.
    if (m_characterTimer)
        m_characterTimer->setInterval(m_beatInterval);
}

void MenuBarController::start()
{
    // The stored connections act as guards, so calling `start` again (as `onDefaultsChanged` does)
    // adds no duplicate observers.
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
    // Both must hold: with the icon hidden this is false whatever the style, and with a style that
    // shows no usage it is false too.
    return MenuBarSettings::showIcon(defaults) && MenuBarSettings::read(defaults).showsUsage();
}

void MenuBarController::updateAutoRefresh()
{
    m_usage.setAutoRefreshEnabled(wantsAutoRefresh(m_defaults));
}

void MenuBarController::applyShowIcon()
{
    if (MenuBarSettings::showIcon(m_defaults)) {
        // Install comes before render: a new item clears `m_drawn`, so this render draws it in
        // full.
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
    // Set before queuing so further changes in the same turn return early; cleared inside the
    // queued call so the next change schedules again.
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
    // Returning early keeps one item and keeps its signals from being connected twice.
    if (m_statusItem)
        return;
    m_statusItem = m_statusBar.createItem();
    // A new host takes the item as it is: draw it again for the new slot.
    m_drawn.reset();
    connect(m_statusItem.get(), &StatusItem::formChanged, this, [this] {
        // The new slot form needs the other drawing path, so the memory of the last drawing is
        // cleared to force it.
        m_drawn.reset();
        render();
        Q_EMIT trayFormChanged();
    });
    connect(m_statusItem.get(), &StatusItem::clicked, this, &MenuBarController::statusItemClicked);
    connect(m_statusItem.get(), &StatusItem::doubleClicked, this, &MenuBarController::statusItemDoubleClicked);
    connect(m_statusItem.get(), &StatusItem::openRequested, this, &MenuBarController::openWindowRequested);
    connect(m_statusItem.get(), &StatusItem::usageRequested, this, &MenuBarController::usagePanelRequested);
    connect(m_statusItem.get(), &StatusItem::quitRequested, this, &MenuBarController::quitRequested);
    Q_EMIT trayFormChanged();
}

StatusItemForm MenuBarController::trayForm() const
{
    // Without an item, the status bar's own form answers, so `trayForm` has a value whether or not
    // the icon is installed.
    return m_statusItem ? m_statusItem->form() : m_statusBar.form();
}

TrayAppearance MenuBarController::trayAppearance() const
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = m_statusBar.devicePixelRatio();
    // Where the panel's colour is unknown the ink is light and the halo dark, which reads on either.
    const std::optional<QColor> text = m_statusBar.panelTextColor();
    appearance.labelColor = text.value_or(QColor(Qt::white));
    appearance.panelKnown = text.has_value();
    appearance.symbolImage = m_symbolRenderer;
    return appearance;
}

void MenuBarController::setPopover(TrayPopover* popover)
{
    // The old popover's observer goes first, so a replaced or unset popover no longer feeds the
    // click rule.
    disconnect(m_popoverObserver);
    m_popover = popover;
    if (m_popover) {
        m_popoverObserver = connect(m_popover, &TrayPopover::closedByOutsidePress, this,
                                    [this] { m_clickRule.closedByOutsidePress(m_monotonicClock()); });
    }
}

void MenuBarController::statusItemClicked(const QPoint& pointer)
{
    // Without a popover, a click runs the handler when one is set and otherwise does nothing.
    if (!m_popover) {
        if (m_clickHandler)
            m_clickHandler();
        return;
    }
    apply(m_clickRule.click(m_monotonicClock(), m_popover->isPopoverShown()), pointer);
}

void MenuBarController::statusItemDoubleClicked()
{
    // The double-click signal carries no point, so the cursor's current position stands in for the
    // pointer.
    if (m_popover)
        apply(m_clickRule.doubleClick(m_monotonicClock(), m_popover->isPopoverShown()), QCursor::pos());
}

void MenuBarController::apply(TrayClickRule::Action action, const QPoint& pointer)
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
        // Without an item the rect is null, which lets the popover place itself by `pointer`.
        m_popover->showPopover(m_statusItem ? m_statusItem->geometry() : QRect(), pointer);
        break;
    }
}

void MenuBarController::removeStatusItem()
{
    // A shown popover is closed first, so it is not left open once its icon is gone.
    if (m_popover && m_popover->isPopoverShown())
        m_popover->closePopover();
    stopCharacterClock();
    const bool had = m_statusItem != nullptr;
    m_statusItem.reset();
    // Only a real removal signals, so removing twice emits `trayFormChanged` once.
    if (had)
        Q_EMIT trayFormChanged();
}

void MenuBarController::stopCharacterClock()
{
    m_characterTimer.reset();
    // Resetting the beat makes the next clock start on beat 0, away from `blinkBeat`.
    m_characterBeat = 0;
}

void MenuBarController::updateCharacterClock(const MenuBarSettings& settings)
{
    if (settings.style != MenuBarStyle::character || !settings.characterAnimates) {
        stopCharacterClock();
        return;
    }
    // An already running clock is left alone, so the beat count continues across renders.
    if (m_characterTimer)
        return;
    m_characterTimer = std::make_unique<QTimer>();
    m_characterTimer->setInterval(m_beatInterval);
    m_characterTimer->setTimerType(Qt::CoarseTimer);
    connect(m_characterTimer.get(), &QTimer::timeout, this, [this] {
        // The beat wraps 0 to 7; only beat 7 equals `blinkBeat`, so one beat in eight draws the
        // eyes closed.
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

    const TrayAppearance appearance = trayAppearance();
    const bool blink = m_characterBeat == blinkBeat;
    const Drawn drawn{settings,
                      value,
                      blink,
                      appearance.devicePixelRatio,
                      appearance.labelColor,
                      appearance.panelKnown,
                      m_statusItem->form()};
    // Equal drawing inputs skip the image work; most character beats other than the blink change
    // nothing.
    if (drawn != m_drawn) {
        m_drawn = drawn;
        switch (drawn.form) {
        case StatusItemForm::wide: {
            const std::optional<StatusImage> image = makeTrayImage(settings, value, blink, appearance);
            // When no wide image is made, an empty image is set in its place.
            m_statusItem->setImage(image ? image->image : QImage());
            break;
        }
        case StatusItemForm::square:
            m_statusItem->setSquareIcons(makeSquareIcons(settings, value, blink, appearance));
            m_statusItem->setLabel(trayLabel(settings, value), trayLabelGuide(settings));
            break;
        }
    }

    const std::optional<QString> failure =
        settings.showsUsage() && !value ? m_usage.failureText() : std::optional<QString>();
    QStringList lines = tooltipLines(settings, value, failure);
    // The first line becomes the tooltip title and the rest its body.
    const QString title = lines.takeFirst();
    // Then every limit the usage has, with its reset.
    lines << m_usage.bucketLines();
    m_statusItem->setToolTip(title, lines);
}
