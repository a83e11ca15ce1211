#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

/// One open window of any application, as the desktop lists it.
struct ToplevelWindow
{
    /// Ours while the window is open; never reused within a run.
    quint64 id = 0;
    /// The application's id as the window states it (on Wayland its `app_id`, usually the desktop entry's id).
    QString appId;
    QString title;
    /// True for the window that has the focus.
    bool activated = false;

    bool operator==(const ToplevelWindow&) const = default;
};

/// The open windows of the desktop and which one has the focus, kept up to date; and bringing one forward.
/// Only some desktops let a client see other applications' windows (wlroots compositors on Wayland).
class ToplevelWindows : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The open windows, in the order the desktop announced them.
    virtual QList<ToplevelWindow> windows() const = 0;
    /// Asks the desktop to focus window `id`; false when it could not be asked.
    virtual bool activate(quint64 id) = 0;

    /// The window that has the focus, if the desktop says one has.
    std::optional<ToplevelWindow> activatedWindow() const
    {
        for (const ToplevelWindow& window : windows()) {
            if (window.activated)
                return window;
        }
        return std::nullopt;
    }
    /// The first open window whose application id is one of `appIds` (compared without case).
    std::optional<ToplevelWindow> windowOf(const QStringList& appIds) const
    {
        for (const ToplevelWindow& window : windows()) {
            if (!window.appId.isEmpty() && appIds.contains(window.appId, Qt::CaseInsensitive))
                return window;
        }
        return std::nullopt;
    }

Q_SIGNALS:
    /// A window opened, closed, changed its title or application id, or the focus moved.
    void changed();
};
