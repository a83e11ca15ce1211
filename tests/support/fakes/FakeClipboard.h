#pragma once

#include "platform/Clipboard.h"

/// A clipboard in memory.
class FakeClipboard : public Clipboard
{
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};
