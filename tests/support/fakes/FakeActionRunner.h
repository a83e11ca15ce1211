#pragma once

#include "bindings/ActionRunner.h"

#include <QStringList>

/// Records every call as one line ("postKeystroke 12 1310720", "runRura newChat", "runMacro typeText …",
/// "runLink system muteToggle"), in the order the calls came.
class FakeActionRunner : public ActionRunner
{
    Q_OBJECT

public:
    using ActionRunner::ActionRunner;

    void postKeystroke(quint16 keyCode, quint64 modifiers) override;
    void runRura(RuraAction action) override;
    void runMacro(const MacroAction& action) override;
    void runLink(const LinkAction& action) override;
    bool isBusy() const override { return m_busy; }
    void setUsagePanel(UsagePanelToggle* panel) override { m_usagePanel = panel; }

    /// The panel handed over by `setUsagePanel`.
    UsagePanelToggle* usagePanel() const { return m_usagePanel; }

    /// The calls so far, one line each.
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    /// Makes the runner report queued work; `finishWork()` ends it and emits `idle()`.
    void setBusy(bool busy) { m_busy = busy; }
    void finishWork();

    /// The one-line description used in `calls()`.
    static QString describe(const MacroAction& action);
    static QString describe(const LinkAction& action);

private:
    QStringList m_calls;
    bool m_busy = false;
    UsagePanelToggle* m_usagePanel = nullptr;
};
