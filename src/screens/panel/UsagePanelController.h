#pragma once

#include "bindings/UsagePanelToggle.h"

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QScreen>

#include <memory>

class Compositing;
class FloatingEngine;
class OutsideClickMonitor;
class OutsideClickWatch;

class UsageViewModel;

/// The floating usage panel: shown above every window without taking the keyboard focus, on the screen under
/// the pointer, and closed by the toggle, by a press anywhere outside it or by a button that leaves the
/// application. Opening it refreshes the usage when the last attempt is 60 s old or more. Main thread only.
class UsagePanelController : public QObject, public UsagePanelToggle
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    /// The margin around the panel that holds its shadow when the desktop composites.
    static constexpr int shadowMargin = 14;

    /// `clicks` and `compositing` may be null (no presses elsewhere seen; never translucent).
    UsagePanelController(UsageViewModel& usage, FloatingEngine& qml, OutsideClickMonitor* clicks,
                         const Compositing* compositing, QObject* parent = nullptr);
    ~UsagePanelController() override;

    /// Puts the panel on screen; nothing when it is shown.
    void show();
    /// Takes it off screen and forgets it.
    void close();
    bool isShown() const { return m_window != nullptr; }
    /// Shows the panel when it is not shown, else closes it.
    void toggleUsagePanel() override;

    /// The panel's window while shown, else null.
    QQuickView* window() const { return m_window; }
    /// Resizes the panel to its content around its centre, within the visible area of its screen.
    void resizeToFit();

Q_SIGNALS:
    void shownChanged();

private:
    QSize fittingSize() const;
    void scheduleResize();

    UsageViewModel& m_usage;
    FloatingEngine& m_qml;
    OutsideClickMonitor* m_clicks;
    const Compositing* m_compositing;
    QPointer<QQuickView> m_window;
    QPointer<QScreen> m_screen;
    std::unique_ptr<OutsideClickWatch> m_watch;
    bool m_resizeQueued = false;
};
