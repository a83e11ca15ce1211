# The layers of src/, bottom to top, each one static library with its sources listed by hand. Included by
# src/CMakeLists.txt for the application and by tests/fuzz/CMakeLists.txt, which builds the layers its targets
# need with the fuzzer's instrumentation. Dependencies run one way (tools/check-layers.py checks the includes):
# core <- platform <- keypad, usage <- bindings <- menubar <- screens <- app; the Linux backends
# (platform/linux, platform/virtual) are reached only through makePlatform().

set(RIZOVO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(RIZOVO_CORE_SOURCES
  core/BuildConfig.h core/Clock.h core/EnumTable.h
  core/LogCategories.cpp core/LogCategories.h
  core/OwnEnvironment.cpp core/OwnEnvironment.h
  core/StrictJson.cpp core/StrictJson.h
  core/SymbolCatalog.cpp core/SymbolCatalog.h
  core/SymbolImageProvider.cpp core/SymbolImageProvider.h
  core/TextUtils.cpp core/TextUtils.h
  core/UserDefaults.cpp core/UserDefaults.h)

set(RIZOVO_PLATFORM_SOURCES
  platform/ApplicationCatalog.h
  platform/BleCentral.h platform/Clipboard.h platform/ColorSchemeMonitor.h platform/FileChooser.h
  platform/LoginItem.h platform/CredentialSource.h platform/Desktop.h
  platform/Clipboard.cpp
  platform/Compositing.h platform/OutsideClickMonitor.h
  platform/DisplayConfig.h platform/FiniteInput.h platform/KeyInjector.h platform/KeypadIdentity.h
  platform/ModifierFlags.h platform/Notifier.h platform/ScriptsFolder.h platform/StatusBar.h platform/SystemControl.h
  platform/ToplevelWindows.h
  platform/WakeMonitor.h
  platform/KeyJobQueue.cpp platform/KeyJobQueue.h
  platform/QueuedKeyInjector.cpp platform/QueuedKeyInjector.h
  platform/KeySendingAvailability.cpp platform/KeySendingAvailability.h
  platform/KeyboardCapture.h
  platform/Platform.cpp platform/Platform.h)

set(RIZOVO_PLATFORM_LINUX_SOURCES
  platform/linux/bluez/BluezAddress.cpp platform/linux/bluez/BluezAddress.h
  platform/linux/bluez/BluezCentral.cpp platform/linux/bluez/BluezCentral.h
  platform/linux/system/ClaudeCredentialsFile.cpp platform/linux/system/ClaudeCredentialsFile.h
  platform/linux/system/CommandSystemControl.cpp platform/linux/system/CommandSystemControl.h
  platform/linux/dbus/DBusNameOwner.cpp platform/linux/dbus/DBusNameOwner.h
  platform/linux/dbus/FreedesktopNotifier.cpp platform/linux/dbus/FreedesktopNotifier.h
  platform/linux/dbus/DesktopScreenSaver.cpp platform/linux/dbus/DesktopScreenSaver.h
  platform/linux/dbus/KdeDisplayPower.cpp platform/linux/dbus/KdeDisplayPower.h
  platform/linux/dbus/MutterDisplayConfig.cpp platform/linux/dbus/MutterDisplayConfig.h
  platform/linux/dbus/MutterDisplayPower.cpp platform/linux/dbus/MutterDisplayPower.h
  platform/linux/DesktopBackendChoice.cpp platform/linux/DesktopBackendChoice.h
  platform/linux/UnsupportedDisplayConfig.h
  platform/linux/system/DisplayPower.h
  platform/linux/xdg/DesktopEntry.cpp platform/linux/xdg/DesktopEntry.h
  platform/linux/KeyBackendChoice.cpp platform/linux/KeyBackendChoice.h
  platform/linux/LinuxPlatform.cpp
  platform/linux/logind/LogindWakeMonitor.cpp platform/linux/logind/LogindWakeMonitor.h
  platform/linux/xdg/MimeAppsIndex.cpp platform/linux/xdg/MimeAppsIndex.h
  platform/linux/portal/PortalKeyInjector.cpp platform/linux/portal/PortalKeyInjector.h
  platform/linux/portal/PortalColorSchemeMonitor.cpp platform/linux/portal/PortalColorSchemeMonitor.h
  platform/linux/portal/PortalFileChooser.cpp platform/linux/portal/PortalFileChooser.h
  platform/linux/qt/QtClipboard.cpp platform/linux/qt/QtClipboard.h
  platform/linux/qt/QtFileChooser.cpp platform/linux/qt/QtFileChooser.h
  platform/linux/system/ProcessRunner.cpp platform/linux/system/ProcessRunner.h
  platform/linux/tray/QtSystemTrayStatusBar.cpp platform/linux/tray/QtSystemTrayStatusBar.h
  platform/linux/xdg/XdgScriptsFolder.cpp platform/linux/xdg/XdgScriptsFolder.h
  platform/linux/system/SystemBell.cpp platform/linux/system/SystemBell.h
  platform/linux/UnavailableKeyInjector.cpp platform/linux/UnavailableKeyInjector.h
  platform/linux/wayland/WaylandClient.cpp platform/linux/wayland/WaylandClient.h
  platform/linux/wayland/WaylandDataControlClipboard.cpp platform/linux/wayland/WaylandDataControlClipboard.h
  platform/linux/wayland/WaylandKeyInjector.cpp platform/linux/wayland/WaylandKeyInjector.h
  platform/linux/wayland/WlrDisplayConfig.cpp platform/linux/wayland/WlrDisplayConfig.h
  platform/linux/wayland/WlrDisplayPower.cpp platform/linux/wayland/WlrDisplayPower.h
  platform/linux/wayland/WlrToplevelWindows.cpp platform/linux/wayland/WlrToplevelWindows.h
  platform/linux/wayland/WaylandKeymap.cpp platform/linux/wayland/WaylandKeymap.h
  platform/linux/wayland/WaylandLayoutKeysyms.cpp platform/linux/wayland/WaylandLayoutKeysyms.h
  platform/linux/wayland/WaylandKeyTable.cpp platform/linux/wayland/WaylandKeyTable.h
  platform/linux/x11/X11Compositing.cpp platform/linux/x11/X11Compositing.h
  platform/linux/x11/X11ErrorTrap.cpp platform/linux/x11/X11ErrorTrap.h
  platform/linux/x11/X11FocusPing.cpp platform/linux/x11/X11FocusPing.h
  platform/linux/x11/X11KeyInjector.cpp platform/linux/x11/X11KeyInjector.h
  platform/linux/x11/X11KeyboardCapture.cpp platform/linux/x11/X11KeyboardCapture.h
  platform/linux/x11/X11Keymap.cpp platform/linux/x11/X11Keymap.h
  platform/linux/x11/X11ModifierGuard.cpp platform/linux/x11/X11ModifierGuard.h
  platform/linux/x11/X11KeyTable.cpp platform/linux/x11/X11KeyTable.h
  platform/linux/x11/X11OutsideClickMonitor.cpp platform/linux/x11/X11OutsideClickMonitor.h
  platform/linux/x11/X11SelectionClipboard.cpp platform/linux/x11/X11SelectionClipboard.h
  platform/linux/x11/X11SpareKeycodes.cpp platform/linux/x11/X11SpareKeycodes.h
  platform/linux/x11/X11TypingPlanner.cpp platform/linux/x11/X11TypingPlanner.h
  platform/linux/x11/X11WindowFinder.cpp platform/linux/x11/X11WindowFinder.h
  platform/linux/x11/XRandrDisplayConfig.cpp platform/linux/x11/XRandrDisplayConfig.h
  platform/linux/xdg/XdgAutostartLoginItem.cpp platform/linux/xdg/XdgAutostartLoginItem.h
  platform/linux/xdg/XdgApplicationCatalog.cpp platform/linux/xdg/XdgApplicationCatalog.h
  platform/linux/xdg/XdgDesktop.cpp platform/linux/xdg/XdgDesktop.h
  platform/linux/tray/DBusMenuExporter.cpp platform/linux/tray/DBusMenuExporter.h
  platform/linux/tray/DBusMenuTypes.cpp platform/linux/tray/DBusMenuTypes.h
  platform/linux/tray/StatusNotifierItem.cpp platform/linux/tray/StatusNotifierItem.h
  platform/linux/tray/StatusNotifierItemAdaptor.cpp platform/linux/tray/StatusNotifierItemAdaptor.h
  platform/linux/tray/StatusNotifierTypes.cpp platform/linux/tray/StatusNotifierTypes.h
  platform/linux/tray/TrayHostStatusBar.cpp platform/linux/tray/TrayHostStatusBar.h
  platform/linux/tray/TrayPanelColor.cpp platform/linux/tray/TrayPanelColor.h
  platform/virtual/VirtualKeypadCentral.cpp platform/virtual/VirtualKeypadCentral.h)

set(RIZOVO_KEYPAD_SOURCES
  keypad/BLEManager.cpp keypad/BLEManager.h
  keypad/ConnectionState.cpp keypad/ConnectionState.h
  keypad/DeviceRecord.cpp keypad/DeviceRecord.h
  keypad/DeviceRegistry.cpp keypad/DeviceRegistry.h
  keypad/DisconnectReason.cpp keypad/DisconnectReason.h
  keypad/FoundKeypads.cpp keypad/FoundKeypads.h
  keypad/KeyEvent.h
  keypad/KeyMap.cpp keypad/KeyMap.h
  keypad/KeyMapping.cpp keypad/KeyMapping.h
  keypad/KeyPayload.cpp keypad/KeyPayload.h)

set(RIZOVO_USAGE_SOURCES
  usage/ClaudeCredentialStore.cpp usage/ClaudeCredentialStore.h
  usage/RuraError.h usage/UsageBucket.h usage/UsageColors.h usage/UsageSample.h
  usage/UsageAlertRules.cpp usage/UsageAlertRules.h
  usage/UsageAlertSettings.cpp usage/UsageAlertSettings.h
  usage/UsageAlerts.cpp usage/UsageAlerts.h
  usage/UsageClient.cpp usage/UsageClient.h
  usage/UsageError.cpp usage/UsageError.h
  usage/UsageFetchTask.cpp usage/UsageFetchTask.h
  usage/UsageHistory.cpp usage/UsageHistory.h
  usage/UsageHistoryDatabase.cpp usage/UsageHistoryDatabase.h
  usage/UsageResponse.cpp usage/UsageResponse.h
  usage/UsageTexts.cpp usage/UsageTexts.h
  usage/UsageTrend.cpp usage/UsageTrend.h
  usage/UsageViewModel.cpp usage/UsageViewModel.h)

set(RIZOVO_BINDINGS_SOURCES
  bindings/ActionRunner.h
  bindings/ActionTexts.cpp bindings/ActionTexts.h
  bindings/DeckActionRunner.cpp bindings/DeckActionRunner.h
  bindings/DesktopActionRunner.cpp bindings/DesktopActionRunner.h
  bindings/KeyAction.h
  bindings/KeyBindingStore.cpp bindings/KeyBindingStore.h
  bindings/KeyBindingsCodec.cpp bindings/KeyBindingsCodec.h
  bindings/LaunchLimit.cpp bindings/LaunchLimit.h
  bindings/LinkAction.cpp bindings/LinkAction.h
  bindings/MacroAction.cpp bindings/MacroAction.h
  bindings/RuraAction.cpp bindings/RuraAction.h
  bindings/ShortcutDisplay.cpp bindings/ShortcutDisplay.h
  bindings/ScriptRunner.cpp bindings/ScriptRunner.h
  bindings/ShortcutKey.h
  bindings/UsagePanelToggle.h
  bindings/SystemAction.cpp bindings/SystemAction.h
  bindings/SystemActionRunner.cpp bindings/SystemActionRunner.h
  bindings/UrlText.cpp bindings/UrlText.h)

set(RIZOVO_MENUBAR_SOURCES
  menubar/AppKeys.h
  menubar/MenuBarController.cpp menubar/MenuBarController.h
  menubar/MenuBarSettings.cpp menubar/MenuBarSettings.h
  menubar/MenuBarUsage.h
  menubar/PixelCharacter.cpp menubar/PixelCharacter.h
  menubar/SquareStatusIcon.cpp menubar/SquareStatusIcon.h
  menubar/StatusImage.cpp menubar/StatusImage.h
  menubar/TrayClickRule.cpp menubar/TrayClickRule.h menubar/TrayPopover.h
  menubar/UsageModelMenuBarUsage.cpp menubar/UsageModelMenuBarUsage.h)

set(RIZOVO_SCREENS_SOURCES
  screens/AiScreenModel.cpp screens/AiScreenModel.h
  screens/AppTab.cpp screens/AppTab.h
  screens/ApplicationChooserModel.cpp screens/ApplicationChooserModel.h
  screens/AvatarImageProvider.cpp screens/AvatarImageProvider.h
  screens/DevicesModel.cpp screens/DevicesModel.h
  screens/KeycapMatchModel.cpp screens/KeycapMatchModel.h
  screens/BindingScreenServices.cpp screens/BindingScreenServices.h
  screens/DesktopIconProvider.cpp screens/DesktopIconProvider.h
  screens/KeySelectionModel.cpp screens/KeySelectionModel.h
  screens/LinksScreenModel.cpp screens/LinksScreenModel.h
  screens/MacroEditorModel.cpp screens/MacroEditorModel.h
  screens/ScriptList.cpp screens/ScriptList.h
  screens/KeypadPulse.cpp screens/KeypadPulse.h
  screens/MenuBarViewModel.cpp screens/MenuBarViewModel.h
  screens/Palette.cpp screens/Palette.h
  screens/ProfileStore.cpp screens/ProfileStore.h
  screens/SettingsModel.cpp screens/SettingsModel.h
  screens/ShellModel.cpp screens/ShellModel.h
  screens/ShellQml.cpp screens/ShellQml.h
  screens/KeySendingStatus.cpp screens/KeySendingStatus.h
  screens/ShortcutRecorder.cpp screens/ShortcutRecorder.h
  screens/ShortcutsScreen.cpp screens/ShortcutsScreen.h
  screens/TestScreen.cpp screens/TestScreen.h
  screens/UiFont.cpp screens/UiFont.h
  screens/UsageAlertsSettingsModel.cpp screens/UsageAlertsSettingsModel.h
  screens/panel/FloatingEngine.cpp screens/panel/FloatingEngine.h
  screens/panel/PopoverPlacement.cpp screens/panel/PopoverPlacement.h
  screens/panel/Sparkline.cpp screens/panel/Sparkline.h
  screens/panel/TrayPopoverController.cpp screens/panel/TrayPopoverController.h
  screens/panel/UsagePanelController.cpp screens/panel/UsagePanelController.h
  screens/panel/UsagePanelRules.cpp screens/panel/UsagePanelRules.h
  screens/panel/UsagePresenter.cpp screens/panel/UsagePresenter.h
  screens/StatusPreviewImageProvider.cpp screens/StatusPreviewImageProvider.h)

# The QML module of the main window, under qrc:/qt/qml/Rizovo/ (paths relative to screens/qml).
set(RIZOVO_QML_FILES
  qmldir
  AvatarView.qml Card.qml ContentView.qml Page.qml PillButtonStyle.qml PlaceholderView.qml RizovoLogo.qml
  SegmentedRow.qml SidebarRow.qml SidebarView.qml SliderRow.qml StatusPill.qml Switch.qml SymbolIcon.qml
  ToggleRow.qml UserButton.qml ScrollBarStyle.qml FontScope.qml
  DeviceNameEditor.qml DevicesView.qml KeycapMatchView.qml SettingsView.qml SignalBars.qml
  TestView.qml ShortcutsView.qml ShortcutRecorderButton.qml AccessibilityBanner.qml
  MenuBarPanel.qml MenuPanelButton.qml UsageBar.qml UsageContentView.qml UsagePanelView.qml
  MenuBarView.qml UsageAlertsCard.qml BucketTrend.qml
  AIView.qml ApplicationChooser.qml CheckRow.qml ChosenItemRow.qml KeySelectionCard.qml LinksView.qml
  MacroEditorView.qml SegmentedPicker.qml TextFieldBox.qml)

set(RIZOVO_APP_SOURCES
  app/AppBus.cpp app/AppBus.h
  app/AppBusAdaptor.cpp app/AppBusAdaptor.h
  app/AppBusClient.cpp app/AppBusClient.h
  app/AppBusNames.h
  app/AppDelegate.cpp app/AppDelegate.h
  app/AppIdentity.cpp app/AppIdentity.h
  app/AppModel.cpp app/AppModel.h
  app/CommandLine.cpp app/CommandLine.h
  app/KeyPressPrinter.cpp app/KeyPressPrinter.h
  app/KeyPressRouter.cpp app/KeyPressRouter.h
  app/MainWindowController.cpp app/MainWindowController.h
  app/PressCommand.cpp app/PressCommand.h
  app/SingleInstance.cpp app/SingleInstance.h
  app/StartupPolicy.cpp app/StartupPolicy.h
  app/TerminationSignals.cpp app/TerminationSignals.h
  app/UsageCommand.cpp app/UsageCommand.h
  app/UsageHistoryCommand.cpp app/UsageHistoryCommand.h
  app/UsageStack.cpp app/UsageStack.h
  app/UsageStatus.cpp app/UsageStatus.h
  app/UsageWatch.cpp app/UsageWatch.h
  app/WaybarOutput.cpp app/WaybarOutput.h)

# rizovo_add_layer(NAME SOURCES... LINKS...): the static library rizovo_NAME of the listed sources (relative
# to src/), compiled with src/ as the include root, linking LINKS publicly.
function(rizovo_add_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;LINKS" ${ARGN})
  list(TRANSFORM LAYER_SOURCES PREPEND ${RIZOVO_SOURCE_DIR}/)
  add_library(rizovo_${name} STATIC ${LAYER_SOURCES})
  target_include_directories(rizovo_${name} PUBLIC ${RIZOVO_SOURCE_DIR})
  target_link_libraries(rizovo_${name} PUBLIC ${LAYER_LINKS})
endfunction()
