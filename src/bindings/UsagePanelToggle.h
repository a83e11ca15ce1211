#pragma once

/// Shows the floating usage panel, or closes it when it is shown. Implemented above this layer (the panel is
/// a window) and handed to the action runner by the composition root.
class UsagePanelToggle
{
public:
    virtual ~UsagePanelToggle() = default;
    virtual void toggleUsagePanel() = 0;
};
