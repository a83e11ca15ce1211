#pragma once

#include <QObject>

#include <optional>

/// The desktop's light/dark preference (the freedesktop appearance setting on Linux).
class ColorSchemeMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ColorSchemeMonitor() override = default;

    /// True for dark, false for light; empty while unknown or when the desktop states no preference.
    virtual std::optional<bool> prefersDark() const = 0;

Q_SIGNALS:
    /// The preference changed (or became known).
    void prefersDarkChanged();
};
