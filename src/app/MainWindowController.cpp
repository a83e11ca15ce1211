/*
 * Builds the single main QQuickView on demand with its own QML engine, places it from a saved "x y
 * width height" frame or centres it, and writes its geometry back to UserDefaults as it changes.
 * makeWindow runs the EngineSetup callback before loading the content, restores the frame, and
 * only then connects the geometry signals to a single-shot timer whose timeout calls saveFrame.
 * Hiding the window or destroying the controller writes a pending frame at once. Taskbar presence
 * is the window type (Qt::Window or Qt::Tool), applied again by hiding and reshowing a visible
 * window.
 */
#include "app/MainWindowController.h"

#include "core/LogCategories.h"
#include "core/UserDefaults.h"
#include "screens/ShellQml.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace {
// How much of a saved frame must remain on some screen to be used as it is.
constexpr int kMinimumVisible = 60;
} // namespace

MainWindowController::MainWindowController(UserDefaults& defaults, EngineSetup setup, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_setup(std::move(setup))
{
    // Moves and resizes arrive in bursts while dragging; write the frame once the burst settles.
    m_saveTimer.setSingleShot(true);
    // Each geometry signal restarts the timer, so one save happens 250 ms after the last move or
    // resize of a burst.
    m_saveTimer.setInterval(250);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindowController::saveFrame);
}

MainWindowController::~MainWindowController()
{
    // A frame still waiting on the timer would otherwise never reach the settings.
    if (m_saveTimer.isActive())
        saveFrame();
    // The view goes before the engine it uses.
    m_window.reset();
    m_engine.reset();
}

void MainWindowController::showWithActivationToken(const QString& token)
{
    // With an empty token, a value already in the environment is used as it is; either way the
    // variable is unset after the show.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
    show();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void MainWindowController::show()
{
    // The window is built once and afterwards only shown again, keeping its content.
    if (!m_window)
        makeWindow();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QQuickView* MainWindowController::makeWindow()
{
    // m_setup runs on the new engine before setSource, so what it registers exists when the QML
    // loads.
    m_engine = std::make_unique<QQmlEngine>();
    if (m_setup)
        m_setup(*m_engine);
    m_window = std::make_unique<QQuickView>(m_engine.get(), nullptr);
    m_window->setObjectName(QString::fromLatin1(autosaveName));
    m_window->setTitle(QStringLiteral("Rizovo"));
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    m_window->setMinimumSize(minimumSize);
    m_window->setColor(Qt::transparent);
    // The type is set before the first show, since it cannot change while the window is mapped.
    applyTaskbarFlags();
    m_window->setSource(ShellQml::contentViewUrl());
    // Load errors are only logged; the window is still placed, signalled and returned.
    if (m_window->status() == QQuickView::Error) {
        for (const QQmlError& error : m_window->errors())
            qCWarning(lcScreens, "%s", qPrintable(error.toString()));
    }

    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the fallback area is the initial size at the origin. Centring the
    // same size on it gives 0,0 1080×760.
    const QRect primaryArea = primary ? primary->availableGeometry() : QRect(QPoint(0, 0), initialSize);
    m_window->setGeometry(
        placeFrame(parseFrame(m_defaults.stringValue(QString::fromLatin1(autosaveName))), screens, primaryArea));

    // From now on every move and resize is saved.
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(m_window.get(), signal, &m_saveTimer, qOverload<>(&QTimer::start));
    // Hiding writes a pending frame immediately instead of waiting for the timer.
    connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && m_saveTimer.isActive()) {
            m_saveTimer.stop();
            saveFrame();
        }
    });
    if (qEnvironmentVariable("RIZOVO_TRACE_FIRST_FRAME") == QLatin1String("1")) {
        // The connection lives in a shared pointer captured by the lambda, so the lambda can
        // disconnect itself after the first swapped frame.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_window.get(), &QQuickWindow::frameSwapped, this, [once] {
            QObject::disconnect(*once);
            std::fprintf(stderr, "rizovo: first frame at %lld\n", QDateTime::currentMSecsSinceEpoch());
            std::fflush(stderr);
        });
    }
    Q_EMIT windowCreated();
    return m_window.get();
}

bool MainWindowController::isMainWindowKey() const
{
    return isMainWindowKey(QGuiApplication::applicationState(), QGuiApplication::focusWindow());
}

bool MainWindowController::isMainWindowKey(Qt::ApplicationState state, const QWindow* focusWindow)
{
    // The match is by object name, so any focused window carrying autosaveName counts.
    return state == Qt::ApplicationActive && focusWindow && focusWindow->objectName() == QLatin1String(autosaveName);
}

void MainWindowController::setShowsInTaskbar(bool shows)
{
    // An unchanged value returns early, so a visible window is not hidden and reshown for nothing.
    if (shows == m_showsInTaskbar)
        return;
    m_showsInTaskbar = shows;
    // Without a window the value is only stored; makeWindow applies it.
    if (!m_window)
        return;
    // A window type cannot change while mapped; show it again with the new type if it was up.
    const bool visible = m_window->isVisible();
    if (visible)
        m_window->hide();
    applyTaskbarFlags();
    if (visible)
        show();
}

void MainWindowController::applyTaskbarFlags()
{
    if (!m_window)
        return;
    // Only the type bits are replaced; other flags and hints stay.
    Qt::WindowFlags flags = m_window->flags() & ~Qt::WindowType_Mask;
    flags |= m_showsInTaskbar ? Qt::Window : Qt::Tool;
    m_window->setFlags(flags);
}

std::optional<QRect> MainWindowController::parseFrame(const QString& text)
{
    // SkipEmptyParts tolerates extra spaces: "10  20 1080 760" still yields four parts.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Width and height must be 1 to 100000; x and y may be any int, negative included.
    if (values[2] <= 0 || values[3] <= 0 || values[2] > 100000 || values[3] > 100000)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QString MainWindowController::formatFrame(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect MainWindowController::placeFrame(const std::optional<QRect>& saved, const QList<QRect>& screens,
                                       const QRect& primaryScreen)
{
    if (saved) {
        // Growing keeps the top-left corner: a saved 0 0 800 600 becomes 0 0 960 700.
        const QRect frame(saved->topLeft(), saved->size().expandedTo(minimumSize));
        for (const QRect& screen : screens) {
            const QRect visible = screen.intersected(frame);
            // A frame at x 1900 on a screen spanning 0–1919 overlaps 20 px wide, under 60, so that
            // screen does not count.
            if (visible.width() >= kMinimumVisible && visible.height() >= kMinimumVisible)
                return frame;
        }
    }
    QRect centred(QPoint(0, 0), initialSize);
    centred.moveCenter(primaryScreen.center());
    return centred;
}

void MainWindowController::saveFrame()
{
    if (!m_window)
        return;
    const QString frame = formatFrame(m_window->geometry());
    // Unchanged geometry leaves the stored value untouched.
    if (m_defaults.stringValue(QString::fromLatin1(autosaveName)) != frame)
        m_defaults.setValue(QString::fromLatin1(autosaveName), frame);
}
