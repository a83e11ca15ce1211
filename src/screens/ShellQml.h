#pragma once

#include <QUrl>

class QObject;
class QQmlEngine;
class MenuBarViewModel;
class BindingScreenServices;
class Palette;
class ProfileStore;
class ShellModel;
class KeySendingStatus;
class ShortcutRecorder;

/// Connects the QML module of the main window to the C++ objects it shows. QML sees the keypad link, the
/// binding store, the profile and the shell model as the context properties `ble`, `bindings`, `profile` and
/// `shell` (and `keySending`, `settingsModel`), and the palette as the singleton `Palette` of the module `Rizovo`.
class ShellQml
{
public:
    /// The objects a window's QML reads; all owned by C++ and outliving the engine.
    struct Objects
    {
        Palette* palette = nullptr;
        ProfileStore* profile = nullptr;
        QObject* ble = nullptr;
        QObject* bindings = nullptr;
        ShellModel* shell = nullptr;
        /// The settings screen's model (`SettingsModel`), as `settingsModel`; may be null.
        QObject* settings = nullptr;
        /// Whether keys can be sent (`keySending`) and the shortcut recording (`shortcutRecorder`).
        KeySendingStatus* keySending = nullptr;
        ShortcutRecorder* shortcutRecorder = nullptr;
        /// The "트레이" screen's backend (`menuBarView`, and the preview's image provider); may be null.
        MenuBarViewModel* menuBarView = nullptr;
        /// What the links and AI screens bind with (context property `bindingServices`); may be null.
        BindingScreenServices* bindingServices = nullptr;
        /// The "사용량 알림" card's backend (`usageAlertSettings`); may be null.
        QObject* usageAlertSettings = nullptr;
    };

    /// Registers the module's C++ types; safe to call more than once.
    static void registerTypes();
    /// Import path, image providers, context properties and the palette for `engine`.
    static void prepare(QQmlEngine& engine, const Objects& objects);
    /// The root view of the main window.
    static QUrl contentViewUrl();
};
