#pragma once

#include "bindings/LinkAction.h"
#include "bindings/MacroAction.h"
#include "bindings/RuraAction.h"

#include <QObject>

class UsagePanelToggle;

/// Executes bound actions: the one runner the binding store hands every key press to. All entry points are
/// called on the main thread and return at once; work that takes time is queued and runs in order.
/// Failures are the runner's own business (a beep in the cases that call for one); callers see none.
class ActionRunner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ActionRunner() override = default;

    /// Posts one keystroke: `keyCode` is a macOS virtual key code, `modifiers` the recorded flag bits.
    virtual void postKeystroke(quint16 keyCode, quint64 modifiers) = 0;
    /// Runs a deck action.
    virtual void runRura(RuraAction action) = 0;
    /// Runs a macro (type text, open a URL, open an application).
    virtual void runMacro(const MacroAction& action) = 0;
    /// Runs a link (application, URL, file, user script or system action).
    virtual void runLink(const LinkAction& action) = 0;
    /// The usage panel that the deck's `usagePanel` action shows and closes (the panel is made after the runner,
    /// above this layer); null makes that action do nothing.
    virtual void setUsagePanel(UsagePanelToggle* panel) = 0;
    /// True while queued or background work started by this runner has not finished.
    virtual bool isBusy() const = 0;

Q_SIGNALS:
    /// Emitted when the last piece of queued or background work has finished and `isBusy()` became false.
    void idle();
};
