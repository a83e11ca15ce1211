#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;
class QWindow;
class UserDefaults;

/// The one main window: made on the first `show` and then kept, so a close and a reopen bring back the same
/// content (selected tab included). Its frame is saved in the settings under "ZevovoVore" on every move and
/// resize and restored at the next start; without a saved frame the window is centred.
class MainWindowController : public QObject
{
    Q_OBJECT

public:
    /// Identifier of the window and name of its saved frame.
    static constexpr const char* autosaveName = "ZevovoVore";
    static constexpr QSize initialSize{1080, 760};
    static constexpr QSize minimumSize{960, 700};

    /// Prepares the window's QML engine (context objects, image providers) once, before the content loads.
    using EngineSetup = std::function<void(QQmlEngine&)>;

    MainWindowController(UserDefaults& defaults, EngineSetup setup, QObject* parent = nullptr);
    ~MainWindowController() override;

    /// The window; null before the first `show`.
    QQuickView* window() const { return m_window.get(); }

    /// Makes the window when there is none, then shows it, raises it and asks for the focus.
    Q_INVOKABLE void show();
    /// `show` for another launch that brought an activation token: the compositor focuses the window with it
    /// (Qt's Wayland platform passes $XDG_ACTIVATION_TOKEN on when it asks for the focus). The variable is
    /// cleared again, so no program started later inherits the token.
    void showWithActivationToken(const QString& token);
    /// Builds a new window (content, identifier, minimum size, restored or centred frame) and returns it; the
    /// controller keeps it.
    QQuickView* makeWindow();
    /// True exactly when the application is active and its focused window is the main window.
    bool isMainWindowKey() const;
    /// The rule behind `isMainWindowKey`.
    static bool isMainWindowKey(Qt::ApplicationState state, const QWindow* focusWindow);

    /// A regular application lists its window in the taskbar; an accessory one keeps it out (a tool window).
    void setShowsInTaskbar(bool shows);
    bool showsInTaskbar() const { return m_showsInTaskbar; }

    /// "x y width height" as stored; empty for a text that is not four integers with a positive size.
    static std::optional<QRect> parseFrame(const QString& text);
    static QString formatFrame(const QRect& frame);
    /// Where the window goes: the saved frame (grown to the minimum size) when it shows at least a corner of
    /// one of `screens`, else the initial size centred on `primaryScreen`.
    static QRect placeFrame(const std::optional<QRect>& saved, const QList<QRect>& screens, const QRect& primaryScreen);

Q_SIGNALS:
    /// The window was made (once per run).
    void windowCreated();

private:
    void saveFrame();
    void applyTaskbarFlags();

    UserDefaults& m_defaults;
    EngineSetup m_setup;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_window;
    QTimer m_saveTimer;
    bool m_showsInTaskbar = true;
};
