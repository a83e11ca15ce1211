#pragma once

#include "platform/Compositing.h"

#include <QByteArray>

typedef struct _XDisplay Display;

/// A compositing manager runs while some client owns the selection _NET_WM_CM_Sn of the default screen.
class X11Compositing final : public Compositing
{
public:
    /// `displayName` empty: $DISPLAY. Connects on the first question.
    explicit X11Compositing(QByteArray displayName = {});
    ~X11Compositing() override;

    bool isActive() const override;

private:
    QByteArray m_displayName;
    mutable Display* m_display = nullptr;
};
