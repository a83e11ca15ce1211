#pragma once

#include <memory>

class BleCentral;
class FiniteInput;
class WakeMonitor;
class Clock;
class ColorSchemeMonitor;
class StatusBar;
class KeyInjector;
class Desktop;
class SystemControl;
class DisplayConfig;
class ScriptsFolder;
class CredentialSource;
class Clipboard;
class FileChooser;
class LoginItem;
class KeyboardCapture;
class OutsideClickMonitor;
class Compositing;
class ApplicationCatalog;
class ToplevelWindows;

/// The platform services the application needs, built once by `makePlatform()` and handed to the
/// composition root. Each interface has a Linux backend in platform/linux and a fake in tests/support.
struct Platform
{
    std::unique_ptr<Clock> clock;
    std::unique_ptr<WakeMonitor> wakeMonitor;
    std::unique_ptr<BleCentral> bleCentral;
    std::unique_ptr<ColorSchemeMonitor> colorScheme;
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<KeyInjector> keyInjector;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<SystemControl> systemControl;
    std::unique_ptr<DisplayConfig> displayConfig;
    std::unique_ptr<ScriptsFolder> scriptsFolder;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FileChooser> fileChooser;
    /// Recording shortcuts: the keyboard grab and the reading of pressed keys.
    std::unique_ptr<KeyboardCapture> keyboardCapture;
    /// The installed applications, for choosing one to bind.
    std::unique_ptr<ApplicationCatalog> applicationCatalog;
    /// Starting at login; may be missing where the system offers none.
    std::unique_ptr<LoginItem> loginItem;
    /// Presses outside the floating windows; missing where the session does not let us see them.
    std::unique_ptr<OutsideClickMonitor> outsideClicks;
    /// The desktop's open windows and the focused one; missing where the desktop does not show them to us.
    std::unique_ptr<ToplevelWindows> toplevelWindows;
    /// Whether windows may be translucent; missing means they may not.
    std::unique_ptr<Compositing> compositing;
    /// Shared with the threads that read it, which may outlive the platform when a read hangs.
    std::shared_ptr<CredentialSource> credentialSource;
    /// The keypad's input when it can end (the virtual keypad on standard input): not owned, it is
    /// `bleCentral` itself. Null for a real keypad.
    FiniteInput* keypadInput = nullptr;

    Platform();
    ~Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
};

/// Options that choose backends at start.
struct PlatformOptions
{
    /// The keypad link is the virtual keypad on standard input instead of BlueZ.
    bool virtualKeypad = false;
};

/// Builds the backends of the running system. The only place that chooses a backend by platform.
Platform makePlatform(const PlatformOptions& options);

/// Where Claude Code keeps its login on the running system (also used by `rizovo usage`).
std::unique_ptr<CredentialSource> makeCredentialSource();
