#pragma once

#include "platform/Clipboard.h"

/// The clipboard of the running Qt application (X11 CLIPBOARD selection, or the Wayland clipboard).
class QtClipboard final : public Clipboard
{
public:
    QString text() const override;
    void setText(const QString& text) override;
};
