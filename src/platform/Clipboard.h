#pragma once

#include <QString>

/// The desktop's clipboard, text only.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    /// The clipboard's text; empty when it holds none.
    virtual QString text() const = 0;
    /// Puts exactly `text` on the clipboard.
    virtual void setText(const QString& text) = 0;
};
