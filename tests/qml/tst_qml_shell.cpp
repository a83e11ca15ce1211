#include "FakeActionRunner.h"
#include "FakeApplicationCatalog.h"
#include "FakeClipboard.h"
#include "FakeClock.h"
#include "FakeDesktop.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeKeyboardCapture.h"
#include "FakeLoginItem.h"
#include "FakeMenuBarUsage.h"
#include "FakeScriptsFolder.h"
#include "KeypadLinkFixture.h"
#include "TestSettings.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/KeyBindingsCodec.h"
#include "bindings/RuraAction.h"
#include "core/UserDefaults.h"
#include "keypad/KeyEvent.h"
#include "menubar/MenuBarSettings.h"
#include "screens/BindingScreenServices.h"
#include "screens/KeySendingStatus.h"
#include "screens/MenuBarViewModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/SettingsModel.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"
#include "screens/ShortcutRecorder.h"
#include "screens/UiFont.h"
#include "screens/panel/UsagePresenter.h"
#include "usage/UsageHistory.h"
#include "usage/UsageTexts.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>

/// Stands in for the keypad link: the same `lastKeyEvent`, `keyPressed(position, raw)` and `positionForRaw`.
class FakeKeySource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant lastKeyEvent READ lastKeyEvent NOTIFY lastKeyEventChanged)
    Q_PROPERTY(int connectionState READ connectionState CONSTANT)
    Q_PROPERTY(QString connectionStateLabel READ connectionStateLabel CONSTANT)

public:
    QVariant lastKeyEvent() const { return m_last ? QVariant::fromValue(*m_last) : QVariant(); }
    int connectionState() const { return 0; }
    QString connectionStateLabel() const { return QStringLiteral("스캔 중"); }

    /// A key press with `raw`.
    Q_INVOKABLE void press(qint64 raw)
    {
        m_last = KeyEvent{QUuid::createUuid(), raw};
        Q_EMIT lastKeyEventChanged();
        Q_EMIT keyPressed(positionForRaw(raw), raw);
    }
    /// Forgets every press (a fresh run).
    Q_INVOKABLE void reset() { m_last.reset(); }
    Q_INVOKABLE void map(qint64 raw, qint64 position) { m_map.insert(raw, position); }
    Q_INVOKABLE qint64 positionForRaw(qint64 raw) const { return m_map.value(raw, raw); }

Q_SIGNALS:
    void lastKeyEventChanged();
    void keyPressed(qint64 position, qint64 raw);

private:
    std::optional<KeyEvent> m_last;
    QHash<qint64, qint64> m_map;
};

/// What assistive technology sees of an item: its QAccessibleInterface, the one the AT-SPI bridge serves, read
/// and driven from QML.
class AccessibilityProbe : public QObject
{
    Q_OBJECT

public:
    /// Tells every control that assistive technology is now listening, as the AT-SPI bridge does when a screen
    /// reader starts after the window was built.
    Q_INVOKABLE void activate() { QAccessible::setActive(true); }

    /// Role (QAccessible::Role), name, description, states, action names, value numbers and child count;
    /// an empty map when the item is not exposed.
    Q_INVOKABLE QVariantMap describe(QQuickItem* item) const
    {
        return describe(QAccessible::queryAccessibleInterface(item));
    }

    /// The exposed children, each described.
    Q_INVOKABLE QVariantList children(QQuickItem* item) const
    {
        QVariantList list;
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item)) {
            for (int i = 0; i < iface->childCount(); ++i)
                list.append(describe(iface->child(i)));
        }
        return list;
    }

    /// Every node of the window's accessible tree that belongs to `item` (the item or an item inside it),
    /// described, in tree order: what a screen reader can reach there.
    Q_INVOKABLE QVariantList exposedNodes(QQuickItem* item) const
    {
        QVariantList list;
        if (item && item->window())
            collect(QAccessible::queryAccessibleInterface(item->window()), item, list);
        return list;
    }

    /// Runs the named action ("Press", "Toggle", "Increase", …); false when the item does not offer it.
    Q_INVOKABLE bool doAction(QQuickItem* item, const QString& action) const
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(action))
            return false;
        actions->doAction(action);
        return true;
    }

    /// Sets the value through the value interface, as a screen reader's "set value" does.
    Q_INVOKABLE bool setValue(QQuickItem* item, double value) const
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        QAccessibleValueInterface* values = iface ? iface->valueInterface() : nullptr;
        if (!values)
            return false;
        values->setCurrentValue(value);
        return true;
    }

private:
    static void collect(QAccessibleInterface* iface, QQuickItem* under, QVariantList& list)
    {
        if (!iface)
            return;
        auto* item = qobject_cast<QQuickItem*>(iface->object());
        if (item && (item == under || under->isAncestorOf(item))) {
            QVariantMap node = describe(iface);
            node.insert(QStringLiteral("item"), QVariant::fromValue(static_cast<QObject*>(item)));
            list.append(node);
        }
        for (int i = 0; i < iface->childCount(); ++i)
            collect(iface->child(i), under, list);
    }

    static QVariantMap describe(QAccessibleInterface* iface)
    {
        if (!iface || !iface->isValid())
            return {};
        const QAccessible::State state = iface->state();
        QVariantMap map{
            {QStringLiteral("role"), int(iface->role())},
            {QStringLiteral("name"), iface->text(QAccessible::Name)},
            {QStringLiteral("description"), iface->text(QAccessible::Description)},
            {QStringLiteral("checkable"), bool(state.checkable)},
            {QStringLiteral("checked"), bool(state.checked)},
            {QStringLiteral("selectable"), bool(state.selectable)},
            {QStringLiteral("selected"), bool(state.selected)},
            {QStringLiteral("childCount"), iface->childCount()},
            {QStringLiteral("actions"),
             iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList()},
        };
        if (QAccessibleValueInterface* values = iface->valueInterface()) {
            map.insert(QStringLiteral("value"), values->currentValue());
            map.insert(QStringLiteral("minimum"), values->minimumValue());
            map.insert(QStringLiteral("maximum"), values->maximumValue());
            map.insert(QStringLiteral("step"), values->minimumStepSize());
        }
        return map;
    }
};

/// The screens' machinery for QML tests (`screens`): the action runner's calls, bindings set by kind, whether
/// keys can be sent, and keys arriving through the keyboard grab.
class ScreensProbe : public QObject
{
    Q_OBJECT

public:
    ScreensProbe(FakeActionRunner& runner, KeyBindingStore& store, FakeKeyInjector& injector, KeySendingStatus& status,
                 FakeKeyboardCapture& capture)
        : m_runner(runner), m_store(store), m_injector(injector), m_status(status), m_capture(capture)
    {
    }

    Q_INVOKABLE QStringList calls() const { return m_runner.calls(); }
    Q_INVOKABLE void reset()
    {
        m_runner.clearCalls();
        m_store.clearAll();
        m_store.setRunsActions(true);
        m_store.setTestRunsActions(false);
        setKeySending(true, false);
    }
    /// Binds `position` to a sample of `kind`: "shortcut" (⇧⌘4), "rura" (new chat), "macro" (typed text),
    /// "link" (mute).
    Q_INVOKABLE void bind(int position, const QString& kind)
    {
        if (kind == QLatin1String("shortcut"))
            m_store.set(KeyAction(ShortcutKey{21, 0x120000, QStringLiteral("⇧⌘4")}), position);
        else if (kind == QLatin1String("rura"))
            m_store.set(KeyAction(RuraAction(RuraAction::newChat)), position);
        else if (kind == QLatin1String("macro"))
            m_store.set(KeyAction(MacroAction::typeText(QStringLiteral("안녕하세요"), false)), position);
        else if (kind == QLatin1String("link"))
            m_store.set(KeyAction(LinkAction::system(SystemAction::muteToggle)), position);
    }
    Q_INVOKABLE void setKeySending(bool available, bool canAsk)
    {
        if (available)
            m_injector.setTrusted(true);
        else
            m_injector.setMissing(KeySendingAvailability::missing(
                canAsk ? KeySendingCause::PermissionNeeded : KeySendingCause::NoXTest, canAsk));
        m_status.recheck();
    }
    Q_INVOKABLE int accessRequests() const { return m_injector.trustRequests(); }
    /// A key through the grab: `keyCode` with `modifiers` and its characters.
    Q_INVOKABLE void pressKey(int keyCode, double modifiers, const QString& text)
    {
        m_capture.press({CapturedKey::Kind::Key, quint16(keyCode), quint64(modifiers), text, {}});
    }

private:
    FakeActionRunner& m_runner;
    KeyBindingStore& m_store;
    FakeKeyInjector& m_injector;
    KeySendingStatus& m_status;
    FakeKeyboardCapture& m_capture;
};

/// The menu-bar screen's surroundings: the usage it previews, the login item, and what it stored and asked.
class MenuBarFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int windowRequests MEMBER windowRequests NOTIFY windowRequestsChanged)

public:
    MenuBarFixture(UserDefaults& defaults, FakeMenuBarUsage& usage, FakeLoginItem& loginItem)
        : m_defaults(defaults), m_usage(usage), m_loginItem(loginItem)
    {
    }

    /// Fresh settings, no usage data, an unregistered login item that works, a usage attempt long ago.
    Q_INVOKABLE void reset()
    {
        QStringList keys = MenuBarSettings::registeredDefaults().keys();
        keys << QStringLiteral("menuBar.showIcon") << QStringLiteral("app.showDockIcon")
             << QStringLiteral("app.runInBackground") << QStringLiteral("app.openWindowAtLaunch");
        for (const QString& key : keys)
            m_defaults.remove(key);
        m_usage.publish(std::nullopt);
        m_usage.loads.clear();
        m_loginItem.setStatus(LoginItem::Status::NotRegistered);
        m_loginItem.setFails(false);
        usageFresh = false;
        setTray(false, true);
        windowRequests = 0;
        Q_EMIT windowRequestsChanged();
    }
    /// A number, or undefined for no data.
    Q_INVOKABLE void setUsage(const QVariant& value)
    {
        m_usage.publish(value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt);
    }
    Q_INVOKABLE void setUsageFresh(bool fresh) { usageFresh = fresh; }
    /// This session's tray: square slots or wide ones; a panel of known or unknown colour.
    Q_INVOKABLE void setTray(bool square, bool panelKnown)
    {
        if (view)
            view->setTray(square ? StatusItemForm::square : StatusItemForm::wide, panelKnown);
    }
    Q_INVOKABLE QVariantList loads() const
    {
        QVariantList list;
        for (bool interaction : m_usage.loads)
            list.append(interaction);
        return list;
    }
    Q_INVOKABLE void setLoginItem(bool enabled, bool fails)
    {
        m_loginItem.setStatus(enabled ? LoginItem::Status::Enabled : LoginItem::Status::NotRegistered);
        m_loginItem.setFails(fails);
    }
    Q_INVOKABLE bool loginItemEnabled() const { return m_loginItem.status() == LoginItem::Status::Enabled; }
    /// What is stored under `key`; undefined when nothing is.
    Q_INVOKABLE QVariant stored(const QString& key) const
    {
        return m_defaults.hasObject(key) ? m_defaults.value(key) : QVariant();
    }

    bool usageFresh = false;
    int windowRequests = 0;
    MenuBarViewModel* view = nullptr;

Q_SIGNALS:
    void windowRequestsChanged();

private:
    UserDefaults& m_defaults;
    FakeMenuBarUsage& m_usage;
    FakeLoginItem& m_loginItem;
};

/// The platform services of the links and AI screens as fakes, set up and read from QML (`fakes`).
class BindingFakes : public QObject
{
    Q_OBJECT

public:
    BindingFakes(KeyBindingStore& store, UserDefaults& defaults)
        : m_store(store), m_defaults(defaults),
          m_services(store, m_scripts, m_desktop, m_chooser, m_clipboard, m_applications)
    {
    }

    BindingScreenServices* services() { return &m_services; }

    /// The scripts the folder lists from now on.
    Q_INVOKABLE void setScripts(const QStringList& names) { m_scripts.names = names; }
    Q_INVOKABLE QString clipboardText() const { return m_clipboard.text(); }
    /// The installed applications, each { id, name, path }, in the catalogue's order.
    Q_INVOKABLE void setApplications(const QVariantList& applications)
    {
        m_applications.installed.clear();
        for (const QVariant& value : applications) {
            const QVariantMap map = value.toMap();
            m_applications.installed << InstalledApplication{map.value(QStringLiteral("id")).toString(),
                                                             map.value(QStringLiteral("name")).toString(),
                                                             {},
                                                             map.value(QStringLiteral("path")).toString()};
        }
    }
    /// Answers the open file chooser (an empty path cancels); the kinds asked so far ("File", "Folder").
    Q_INVOKABLE void answerChooser(const QString& path) { m_chooser.answer(path); }
    Q_INVOKABLE QStringList chooserKinds() const
    {
        QStringList kinds;
        for (const FileChooser::Request& request : m_chooser.requests())
            kinds << (request.kind == FileChooser::Kind::Folder ? QStringLiteral("Folder") : QStringLiteral("File"));
        return kinds;
    }
    /// The bindings document as stored in the settings, parsed.
    Q_INVOKABLE QVariantMap storedBindings() const
    {
        return QJsonDocument::fromJson(m_defaults.dataValue(QLatin1String(KeyBindingStore::bindingsKey)))
            .object()
            .toVariantMap();
    }
    /// Replaces every binding with those of a stored document; false when it does not decode.
    Q_INVOKABLE bool setBindings(const QString& document)
    {
        const BindingsDecodeResult result = decodeBindings(document.toUtf8());
        if (!result.bindings)
            return false;
        m_store.setBindings(*result.bindings);
        return true;
    }
    /// The desktop calls so far ("openFile /path", …).
    Q_INVOKABLE QStringList desktopCalls() const { return m_desktop.calls(); }

private:
    KeyBindingStore& m_store;
    UserDefaults& m_defaults;
    FakeScriptsFolder m_scripts;
    FakeDesktop m_desktop;
    FakeFileChooser m_chooser;
    FakeClipboard m_clipboard;
    FakeApplicationCatalog m_applications;
    BindingScreenServices m_services;
};

/// For the screens that need the keypad link itself (keycap matching, devices): a real link over a scripted
/// central, made afresh by `reset`; and the settings screen's model over the shared settings and bindings.
class ScreensStage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* link READ link NOTIFY linkChanged)

public:
    ScreensStage(UserDefaults& defaults, ProfileStore& profile, KeyBindingStore& bindings, FakeKeyInjector& injector)
        : m_bindings(bindings), m_settings(defaults, profile, bindings, &m_chooser), m_injector(injector)
    {
    }

    QObject* link() const { return m_link ? m_link->ble.get() : nullptr; }
    SettingsModel* settings() { return &m_settings; }

    static QUuid keypadA() { return QUuid(QStringLiteral("8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9")); }
    static QUuid unknownKeypad() { return QUuid(QStringLiteral("11111111-2222-4333-8444-555555555555")); }

    /// A fresh link over fresh settings, Bluetooth on.
    Q_INVOKABLE void reset()
    {
        m_link.reset();
        m_link = std::make_unique<KeypadLinkFixture>();
        m_link->start();
        Q_EMIT linkChanged();
    }
    /// Keypad A found and connected (and so remembered).
    Q_INVOKABLE void connectKeypad()
    {
        m_link->central.addPeripheral(keypadA(), BLEManager::advertisedName());
        m_link->connectByScan(keypadA());
    }
    Q_INVOKABLE void dropKeypad() { m_link->central.dropConnection(keypadA()); }
    Q_INVOKABLE void press(qint64 raw) { m_link->central.notify(keypadA(), QByteArray::number(raw)); }
    /// With keypad A remembered and away, an unknown keypad advertising the name is heard.
    Q_INVOKABLE void hearUnknownKeypad()
    {
        m_link->central.setHeard(unknownKeypad(), QStringLiteral("C4:7A:00:00:E5:F6"), -71);
        m_link->central.discover(unknownKeypad(), BLEManager::advertisedName(), BLEManager::advertisedName());
    }
    /// How often the link asked to connect the unknown keypad.
    Q_INVOKABLE int connectRequestsOfUnknown() const
    {
        return m_link->central.connectRequests().count(unknownKeypad());
    }
    Q_INVOKABLE QString unknownKeypadId() const { return unknownKeypad().toString(QUuid::WithoutBraces); }
    Q_INVOKABLE void completeUnknownConnection() { m_link->central.completeConnection(unknownKeypad()); }
    Q_INVOKABLE void setPowered(bool on)
    {
        m_link->central.setState(on ? BleCentralState::PoweredOn : BleCentralState::PoweredOff);
    }

    /// A binding on `position`, for the reset.
    Q_INVOKABLE void bindSample(int position) { m_bindings.set(KeyAction(RuraAction(RuraAction::newChat)), position); }
    Q_INVOKABLE int bindingCount() const { return int(m_bindings.bindings().size()); }
    Q_INVOKABLE int chooserRequests() const { return int(m_chooser.requests().size()); }
    Q_INVOKABLE void answerChooser(const QString& path) { m_chooser.answer(path); }
    /// A 400 × 300 picture in a temporary folder; its path.
    Q_INVOKABLE QString samplePicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image.save(path) ? path : QString();
    }
    Q_INVOKABLE void setKeysAvailable(bool available)
    {
        if (available)
            m_injector.setTrusted(true);
        else
            m_injector.setMissing(KeySendingAvailability::missing(KeySendingCause::NoXTest));
    }
    /// The characters the desktop's layout could not type, announced as a change.
    Q_INVOKABLE void setUnsendable(const QString& characters)
    {
        m_injector.setUnsendable(characters);
        Q_EMIT m_injector.availabilityChanged();
    }

Q_SIGNALS:
    void linkChanged();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<KeypadLinkFixture> m_link;
    KeyBindingStore& m_bindings;
    FakeFileChooser m_chooser;
    SettingsModel m_settings;
    FakeKeyInjector& m_injector;
};

/// The usage history behind the presenter's trends: a rising five-hour series that reaches the limit an hour
/// from the fake now (before its reset in three hours), and a flat weekly one.
class TrendFixture : public QObject
{
    Q_OBJECT

public:
    explicit TrendFixture(UsagePresenter& presenter) : m_presenter(presenter) { reset(); }

    /// An empty history.
    Q_INVOKABLE void reset()
    {
        m_presenter.setHistory(nullptr, nullptr);
        m_history = std::make_unique<UsageHistory>(m_clock);
        m_presenter.setHistory(m_history.get(), &m_clock);
    }
    Q_INVOKABLE void seed()
    {
        const QDateTime now = m_clock.now();
        const QDateTime fiveHourReset = now.addSecs(3 * 3600);
        const QDateTime weekReset = now.addDays(3);
        QList<UsageSample> samples;
        for (int i = 0; i < 4; ++i) {
            const QDateTime time = now.addSecs(-20 * 60 * (3 - i));
            samples.append({time, QStringLiteral("five_hour"), 40.0 + 10 * i, fiveHourReset});
            samples.append({time, QStringLiteral("seven_day"), 40.0, weekReset});
        }
        m_history->addSamples(samples);
    }
    /// The pace line of the rising series.
    Q_INVOKABLE QString risingPace() const { return UsageTexts::paceText(m_clock.now().addSecs(3600), m_clock.now()); }

private:
    UsagePresenter& m_presenter;
    FakeClock m_clock;
    std::unique_ptr<UsageHistory> m_history;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        UiFont::apply(); // as the application does, so the screens draw in its face
        m_settings = std::make_unique<TestSettings>();
        m_defaults = m_settings->open();
        m_palette = std::make_unique<Palette>(nullptr);
        m_profile = std::make_unique<ProfileStore>(*m_defaults, m_dir.filePath(QStringLiteral("avatar.png")), [] {});
        m_shell = std::make_unique<ShellModel>();
        m_keys = std::make_unique<FakeKeySource>();
        m_store = std::make_unique<KeyBindingStore>(*m_defaults, &m_runner);
        m_keySending = std::make_unique<KeySendingStatus>(m_injector);
        m_bindingFakes = std::make_unique<BindingFakes>(*m_store, *m_defaults);
        m_recorder = std::make_unique<ShortcutRecorder>(&m_capture, *m_store);
        m_screens = std::make_unique<ScreensProbe>(m_runner, *m_store, m_injector, *m_keySending, m_capture);
        engine->rootContext()->setContextProperty(QStringLiteral("screens"), m_screens.get());
        m_menuBarFixture = std::make_unique<MenuBarFixture>(*m_defaults, m_trayUsage, m_loginItem);
        m_menuBarView = std::make_unique<MenuBarViewModel>(*m_defaults, m_trayUsage, &m_loginItem,
                                                           [this] { return m_menuBarFixture->usageFresh; });
        m_menuBarFixture->view = m_menuBarView.get();
        connect(m_menuBarView.get(), &MenuBarViewModel::showWindowRequested, m_menuBarFixture.get(), [this] {
            ++m_menuBarFixture->windowRequests;
            Q_EMIT m_menuBarFixture->windowRequestsChanged();
        });
        ShellQml::Objects objects{m_palette.get(), m_profile.get(), m_keys.get(), m_store.get(), m_shell.get()};
        objects.keySending = m_keySending.get();
        objects.shortcutRecorder = m_recorder.get();
        objects.menuBarView = m_menuBarView.get();
        objects.bindingServices = m_bindingFakes->services();
        m_stage = std::make_unique<ScreensStage>(*m_defaults, *m_profile, *m_store, m_injector);
        objects.settings = m_stage->settings();
        ShellQml::prepare(*engine, objects);
        engine->rootContext()->setContextProperty(QStringLiteral("stage"), m_stage.get());
        engine->rootContext()->setContextProperty(QStringLiteral("menuBarFixture"), m_menuBarFixture.get());
        engine->rootContext()->setContextProperty(QStringLiteral("fakes"), m_bindingFakes.get());
        engine->rootContext()->setContextProperty(QStringLiteral("keys"), m_keys.get());
        engine->rootContext()->setContextProperty(QStringLiteral("a11y"), &m_a11y);
        // The usage content's presenter without a model or runner: its actions are only announced.
        engine->rootContext()->setContextProperty(QStringLiteral("usagePresenter"), &m_usagePresenter);
        engine->rootContext()->setContextProperty(QStringLiteral("trends"), &m_trends);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<ShellModel> m_shell;
    std::unique_ptr<FakeKeySource> m_keys;
    FakeMenuBarUsage m_trayUsage;
    FakeLoginItem m_loginItem;
    std::unique_ptr<MenuBarFixture> m_menuBarFixture;
    std::unique_ptr<MenuBarViewModel> m_menuBarView;
    AccessibilityProbe m_a11y;
    FakeActionRunner m_runner;
    FakeKeyInjector m_injector;
    FakeKeyboardCapture m_capture;
    std::unique_ptr<KeyBindingStore> m_store;
    std::unique_ptr<KeySendingStatus> m_keySending;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    std::unique_ptr<ScreensProbe> m_screens;
    std::unique_ptr<BindingFakes> m_bindingFakes;
    std::unique_ptr<ScreensStage> m_stage;
    UsagePresenter m_usagePresenter{nullptr, nullptr};
    TrendFixture m_trends{m_usagePresenter};
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)
#include "tst_qml_shell.moc"
