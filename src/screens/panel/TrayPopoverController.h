#pragma once

#include "menubar/TrayPopover.h"

#include <QPointer>
#include <QQuickView>
#include <QRect>
#include <QScreen>

#include <functional>
#include <memory>

class FloatingEngine;
class OutsideClickMonitor;
class OutsideClickWatch;

/// The tray's popover (`MenuBarPanel`): a frameless tool window beside the tray icon, wholly on the screen,
/// that takes the keyboard focus. Escape, the loss of the focus to another window and a press outside close
/// it. Main thread only.
class TrayPopoverController : public TrayPopover
{
    Q_OBJECT

public:
    /// `clicks` may be null (only Escape and the focus then close it).
    TrayPopoverController(FloatingEngine& qml, OutsideClickMonitor* clicks, QObject* parent = nullptr);
    ~TrayPopoverController() override;

    /// What "Rizovo 열기" does after closing the popover.
    void setShowMainWindow(std::function<void()> show) { m_showMainWindow = std::move(show); }
    /// What "종료" does (by default the application quits).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    bool isPopoverShown() const override { return m_window != nullptr; }
    void showPopover(const QRect& iconGeometry, const QPoint& pointer) override;
    void closePopover() override;

    /// "Rizovo 열기": closes the popover first, then shows the main window.
    Q_INVOKABLE void openMainWindow();
    /// "종료".
    Q_INVOKABLE void quit();

    /// The popover's window while shown, else null.
    QQuickView* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void scheduleResize();

    FloatingEngine& m_qml;
    OutsideClickMonitor* m_clicks;
    QPointer<QQuickView> m_window;
    QPointer<QScreen> m_screen;
    QRect m_anchor;
    std::unique_ptr<OutsideClickWatch> m_watch;
    std::function<void()> m_showMainWindow;
    std::function<void()> m_quit;
    bool m_wasActive = false;
    bool m_resizeQueued = false;
};
