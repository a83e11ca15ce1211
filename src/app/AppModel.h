#pragma once

#include "keypad/BLEManager.h"

#include <QObject>

#include <memory>

class ActionRunner;
class UserDefaults;
struct Platform;

/// The composition root: owns the settings and the application's models for the whole run and hands each
/// its dependencies. Built once by the start-up over the platform's backends; tests build their own.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BLEManager* ble READ ble CONSTANT)

public:
    /// Creates the models in their order: the keypad link first. `platform` must outlive the model.
    AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~AppModel() override;

    UserDefaults& defaults() const { return *m_defaults; }
    /// The keypad link.
    BLEManager* ble() const { return m_ble.get(); }
    /// The action runner that key presses reach; null while none is built here.
    ActionRunner* actionRunner() const { return m_actionRunner; }

private:
    Platform& m_platform;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<BLEManager> m_ble;
    ActionRunner* m_actionRunner = nullptr;
};
