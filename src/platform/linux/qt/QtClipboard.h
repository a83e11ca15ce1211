#pragma once

#include "platform/Clipboard.h"

/// The clipboard of the running Qt application, read only while one of our windows has the focus: a Wayland
/// client may read the clipboard only then, and at other times would get what it held when we last had the
/// focus. The last choice, for Wayland sessions that offer neither data control nor an X server.
class QtClipboard final : public Clipboard
{
public:
    void readText(QObject* context, Reply reply) override;
    void setText(const QString& text) override;
};
