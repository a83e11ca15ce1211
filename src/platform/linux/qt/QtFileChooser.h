#pragma once

#include "platform/FileChooser.h"

#include <QPointer>

class QFileDialog;

/// Qt's own file dialog, shown without blocking the event loop (key presses go on running while it is open).
class QtFileChooser final : public FileChooser
{
    Q_OBJECT

public:
    using FileChooser::FileChooser;
    ~QtFileChooser() override;

    bool choose(const Request& request, QObject* context, Done done) override;
    bool isOpen() const override { return !m_dialog.isNull(); }

private:
    QPointer<QFileDialog> m_dialog;
};
