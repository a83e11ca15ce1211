#pragma once

#include "menubar/StatusImage.h"
#include "menubar/TrayClickRule.h"
#include "platform/StatusBar.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class MenuBarUsage;
class TrayPopover;
class UserDefaults;
class WakeMonitor;

/// Owns the tray icon: installs or removes it by "menuBar.showIcon", draws it for the slot its host gives (the
/// wide image, or square images with a label) with its tooltip from the usage and the appearance settings,
/// drives the character's clock, decides whether the usage refreshes by itself and keeps everything current by
/// observing the settings, the usage model and wake-ups. Main thread only.
class MenuBarController : public QObject
{
    Q_OBJECT

public:
    MenuBarController(UserDefaults& defaults, MenuBarUsage& usage, StatusBar& statusBar, WakeMonitor& wakeMonitor,
                      QObject* parent = nullptr);
    ~MenuBarController() override;

    /// Connects the settings, usage and wake observers that are not connected yet (idempotent).
    void start();
    /// Adds the tray icon if there is none.
    void installStatusItem();
    /// Stops the character clock and removes the tray icon.
    void removeStatusItem();
    /// Redraws the tray icon's image and tooltip; nothing without an icon.
    void render();
    /// Installs and renders, or removes, by "menuBar.showIcon" (the start-up and settings-change rule).
    void applyShowIcon();
    /// Tells the usage model whether to refresh by itself: exactly while the icon is on and shows usage (the
    /// start-up and settings-change rule).
    void updateAutoRefresh();
    /// The rule behind `updateAutoRefresh`, read from the settings.
    static bool wantsAutoRefresh(const UserDefaults& defaults);

    /// What a click on the icon does when no popover is set.
    void setClickHandler(std::function<void()> handler) { m_clickHandler = std::move(handler); }
    /// The popover a click on the icon toggles; must outlive the controller or be unset first.
    void setPopover(TrayPopover* popover);
    /// A single click on the icon at `pointer`: closes the popover when shown, else refreshes the usage and
    /// opens it beside the icon (or `pointer` where the host gives no geometry), by the rule of TrayClickRule.
    void statusItemClicked(const QPoint& pointer);
    /// The report of a double click on the icon.
    void statusItemDoubleClicked();
    /// Milliseconds of a monotonic clock for the click rule; tests set their own.
    void setMonotonicClock(std::function<qint64()> clock) { m_monotonicClock = std::move(clock); }

    /// Renders symbols for the icon kinds other than the logo (see TrayAppearance::symbolImage).
    void setSymbolRenderer(std::function<QImage(const QString&, const QSize&)> renderer)
    {
        m_symbolRenderer = std::move(renderer);
    }

    bool hasStatusItem() const { return m_statusItem != nullptr; }
    /// The form of the tray icon's slot: the icon's own, or without an icon the form the tray would give one.
    StatusItemForm trayForm() const;
    /// How the icon is drawn now: the panel's text colour where it is known, else the halo.
    TrayAppearance trayAppearance() const;
    bool isCharacterClockRunning() const { return m_characterTimer != nullptr; }
    int characterBeat() const { return m_characterBeat; }
    /// The beat of the character clock (0.55 s) and the delay of the reload after a wake (3 s); tests shorten them.
    void setTimings(std::chrono::milliseconds beat, std::chrono::milliseconds wakeReload);

    static constexpr int characterBeatCount = 8;
    /// The character's eyes close on this beat.
    static constexpr int blinkBeat = 7;

Q_SIGNALS:
    /// "Rizovo 열기" in the tray icon's menu: the main window should show.
    void openWindowRequested();
    /// "사용량 보기" in the tray icon's menu: the usage panel should show.
    void usagePanelRequested();
    /// "종료" in the tray icon's menu: the application should quit.
    void quitRequested();
    /// `trayForm` changed: the icon came, went or moved to another kind of tray host.
    void trayFormChanged();

private:
    void onDefaultsChanged();
    void scheduleRender();
    void updateCharacterClock(const MenuBarSettings& settings);
    void stopCharacterClock();
    void apply(TrayClickRule::Action action, const QPoint& pointer);

    UserDefaults& m_defaults;
    MenuBarUsage& m_usage;
    StatusBar& m_statusBar;
    WakeMonitor& m_wakeMonitor;

    std::unique_ptr<StatusItem> m_statusItem;
    QMetaObject::Connection m_defaultsObserver;
    QMetaObject::Connection m_usageObserver;
    QMetaObject::Connection m_wakeObserver;
    std::unique_ptr<QTimer> m_characterTimer;
    int m_characterBeat = 0;
    bool m_renderQueued = false;
    /// What the icon's images were last drawn from; an unchanged drawing (most beats of the character) is not
    /// drawn again.
    struct Drawn
    {
        MenuBarSettings settings;
        std::optional<double> value;
        bool blink = false;
        qreal ratio = 1;
        QColor ink;
        bool panelKnown = true;
        StatusItemForm form = StatusItemForm::wide;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> m_drawn;
    std::chrono::milliseconds m_beatInterval{550};
    std::chrono::milliseconds m_wakeReloadDelay{3000};
    std::function<void()> m_clickHandler;
    TrayPopover* m_popover = nullptr;
    QMetaObject::Connection m_popoverObserver;
    TrayClickRule m_clickRule;
    std::function<QImage(const QString&, const QSize&)> m_symbolRenderer;
    std::function<qint64()> m_monotonicClock;
};
