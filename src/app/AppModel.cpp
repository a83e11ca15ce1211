#include "app/AppModel.h"

#include "bindings/ActionRunner.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "keypad/BLEManager.h"
#include "platform/BleCentral.h"
#include "platform/Platform.h"
#include "platform/WakeMonitor.h"

AppModel::AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), m_platform(platform), m_defaults(std::move(defaults))
{
    m_ble =
        std::make_unique<BLEManager>(*m_platform.bleCentral, *m_platform.wakeMonitor, *m_defaults, *m_platform.clock);
}

AppModel::~AppModel() = default;
