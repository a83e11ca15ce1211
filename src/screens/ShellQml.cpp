/*
 * Wires a QML engine to the window's C++ objects. registerTypes registers the module's creatable
 * types, the uncreatable ones and the Palette singleton. prepare must run on an engine before its
 * QML is loaded: it stores the palette on the engine for the singleton factory, adds the import
 * path and image providers, and sets the context properties. Optional objects that are null add no
 * image provider, and menuBarView is then left out of the context.
 */
#include "screens/ShellQml.h"

#include "core/SymbolImageProvider.h"
#include "keypad/ConnectionState.h"
#include "screens/AiScreenModel.h"
#include "screens/ApplicationChooserModel.h"
#include "screens/AvatarImageProvider.h"
#include "screens/BindingScreenServices.h"
#include "screens/DesktopIconProvider.h"
#include "screens/DevicesModel.h"
#include "screens/KeySendingStatus.h"
#include "screens/KeycapMatchModel.h"
#include "screens/KeypadPulse.h"
#include "screens/LinksScreenModel.h"
#include "screens/MacroEditorModel.h"
#include "screens/MenuBarViewModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShortcutRecorder.h"
#include "screens/ShortcutsScreen.h"
#include "screens/StatusPreviewImageProvider.h"
#include "screens/TestScreen.h"
#include "screens/panel/Sparkline.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {
// The name of a dynamic property on the engine that carries its Palette from prepare to the
// singleton factory.
constexpr const char* kPaletteProperty = "rizovoPalette";
}

void ShellQml::registerTypes()
{
    // A process-wide flag, so repeated calls register nothing twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<KeypadPulse>("Rizovo", 1, 0, "KeypadPulse");
    qmlRegisterType<KeycapMatchModel>("Rizovo", 1, 0, "KeycapMatchModel");
    qmlRegisterType<DevicesModel>("Rizovo", 1, 0, "DevicesModel");
    qmlRegisterType<TestScreen>("Rizovo", 1, 0, "TestScreen");
    qmlRegisterType<ShortcutsScreen>("Rizovo", 1, 0, "ShortcutsScreen");
    qmlRegisterType<LinksScreenModel>("Rizovo", 1, 0, "LinksScreenModel");
    qmlRegisterType<AiScreenModel>("Rizovo", 1, 0, "AiScreenModel");
    qmlRegisterType<MacroEditorModel>("Rizovo", 1, 0, "MacroEditorModel");
    qmlRegisterType<ApplicationChooserModel>("Rizovo", 1, 0, "ApplicationChooserModel");
    qmlRegisterType<Sparkline>("Rizovo", 1, 0, "Sparkline");
    // QML can use the ScriptList the links model hands it, but cannot create one.
    qmlRegisterUncreatableType<ScriptList>("Rizovo", 1, 0, "ScriptList",
                                           QStringLiteral("ScriptList belongs to the links screen's model"));
    // Exposes the enums of KeypadLink's meta-object to QML, with no instance creatable.
    qmlRegisterUncreatableMetaObject(KeypadLink::staticMetaObject, "Rizovo", 1, 0, "KeypadLink",
                                     QStringLiteral("KeypadLink holds the connection states"));
    // The palette instance belongs to the engine's owner; each engine carries its own.
    qmlRegisterSingletonType<Palette>("Rizovo", 1, 0, "Palette", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
        // Reads the palette prepare stored on this engine, so each engine gets its own. prepare
        // must have set it before QML first uses Palette.
        auto* palette = engine->property(kPaletteProperty).value<Palette*>();
        // Keeps the engine's garbage collector from deleting a palette it did not create.
        QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
        return palette;
    });
}

void ShellQml::prepare(QQmlEngine& engine, const Objects& objects)
{
    // Registering here makes prepare enough on its own.
    registerTypes();
    // Lets `import Rizovo` resolve from the compiled-in resources.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setProperty(kPaletteProperty, QVariant::fromValue(objects.palette));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("avatar"), new AvatarImageProvider(objects.profile));
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("ble"), objects.ble);
    context->setContextProperty(QStringLiteral("bindings"), objects.bindings);
    context->setContextProperty(QStringLiteral("profile"), objects.profile);
    context->setContextProperty(QStringLiteral("shell"), objects.shell);
    context->setContextProperty(QStringLiteral("keySending"), objects.keySending);
    context->setContextProperty(QStringLiteral("settingsModel"), objects.settings);
    context->setContextProperty(QStringLiteral("shortcutRecorder"), objects.shortcutRecorder);
    // The tray screen's context property and its preview provider exist only when a backend is
    // given.
    if (objects.menuBarView) {
        context->setContextProperty(QStringLiteral("menuBarView"), objects.menuBarView);
        engine.addImageProvider(QStringLiteral("statuspreview"), new StatusPreviewImageProvider(objects.menuBarView));
    }
    context->setContextProperty(QStringLiteral("bindingServices"), objects.bindingServices);
    context->setContextProperty(QStringLiteral("usageAlertSettings"), objects.usageAlertSettings);
    // The icon provider needs the services' desktop and applications objects, so it is added only
    // with services present.
    if (objects.bindingServices) {
        engine.addImageProvider(
            QStringLiteral("desktopicon"),
            new DesktopIconProvider(objects.bindingServices->desktop(), objects.bindingServices->applications()));
    }
}

QUrl ShellQml::contentViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Rizovo/ContentView.qml"));
}
