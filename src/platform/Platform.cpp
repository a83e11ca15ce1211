#include "platform/Platform.h"

#include "core/Clock.h"
#include "platform/ApplicationCatalog.h"
#include "platform/BleCentral.h"
#include "platform/Clipboard.h"
#include "platform/ColorSchemeMonitor.h"
#include "platform/Compositing.h"
#include "platform/CredentialSource.h"
#include "platform/Desktop.h"
#include "platform/DisplayConfig.h"
#include "platform/FileChooser.h"
#include "platform/KeyInjector.h"
#include "platform/KeyboardCapture.h"
#include "platform/LoginItem.h"
#include "platform/OutsideClickMonitor.h"
#include "platform/ScriptsFolder.h"
#include "platform/StatusBar.h"
#include "platform/SystemControl.h"
#include "platform/ToplevelWindows.h"
#include "platform/WakeMonitor.h"

Platform::Platform() = default;
Platform::~Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
