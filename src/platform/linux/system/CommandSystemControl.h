#pragma once

#include "platform/SystemControl.h"
#include "platform/linux/system/DisplayPower.h"
#include "platform/linux/system/ProcessRunner.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

/// Sound, screen and session controls through the desktop's command-line tools, each run without a shell
/// with its arguments separate and a time limit: wpctl (PipeWire) else pactl for sound, `loginctl
/// lock-session`, `xdg-screensaver activate`, `xset dpms force off`, the Screenshot portal (asked for over
/// the session bus without waiting) else gnome-screenshot, spectacle or flameshot, and the desktop's display
/// settings. A missing tool is a failure.
///
/// On Wayland the display and the screen saver go through the desktop's own interfaces instead
/// (`useDisplayPower`, `useScreenSaver`); a desktop that offers no way to turn the displays off says so through
/// `offers()`.
class CommandSystemControl final : public QObject, public SystemControl
{
    Q_OBJECT

public:
    /// `searchPath` replaces $PATH for finding the tools (tests); empty means $PATH.
    explicit CommandSystemControl(QStringList searchPath = {}, QObject* parent = nullptr);

    void toggleMute(Done done = {}) override;
    void outputVolume(std::function<void(std::optional<int> percent)> done) override;
    void setOutputVolume(int percent, Done done = {}) override;
    void lockScreen(Done done = {}) override;
    void startScreenSaver(Done done = {}) override;
    void sleepDisplay(Done done = {}) override;
    void captureArea(Done done = {}) override;
    void openDisplaySettings(Done done = {}) override;

    /// The volume in `wpctl get-volume` output ("Volume: 0.45 [MUTED]") as a percentage.
    static std::optional<int> parseWpctlVolume(const QByteArray& output);
    /// The first channel's percentage in `pactl get-sink-volume` output.
    static std::optional<int> parsePactlVolume(const QByteArray& output);

    /// Uses `bus` in place of the session bus (tests).
    void useSessionBus(const QDBusConnection& bus);
    /// Turns the displays off through `power` instead of `xset`; null: this desktop offers no way.
    void useDisplayPower(std::unique_ptr<DisplayPower> power);
    /// Starts the screen saver through `start` instead of `xdg-screensaver`.
    void useScreenSaver(std::function<void(Done)> start);

    bool offers(SystemFeature feature) const override;

    static constexpr int toolTimeoutMsecs = 5000;
    /// How long the bus may take to say whether the screenshot portal runs.
    static constexpr int busTimeoutMsecs = 2000;

private:
    struct Command
    {
        QString tool;
        QStringList arguments;
    };
    using Finished = std::function<void(bool ok, const QByteArray& output)>;

    /// Runs the first command whose tool is installed.
    void runFirst(const QList<Command>& commands, Finished finished);
    /// Runs the first command whose tool is installed and detaches from it (interactive tools).
    void startFirst(const QList<Command>& commands, Done done);
    bool hasTool(const QString& tool) const;
    bool sayLater(Done done, bool ok);
    void callScreenshotPortal(const QDBusConnection& bus, const QList<Command>& tools, Done done);

    QStringList m_searchPath;
    std::optional<QDBusConnection> m_bus;
    bool m_displayPowerChosen = false;
    std::unique_ptr<DisplayPower> m_displayPower;
    std::function<void(Done)> m_screenSaver;
    ProcessRunner m_processes;
};
