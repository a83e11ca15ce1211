#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "KeypadLinkFixture.h"
#include "TestSettings.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/RuraAction.h"
#include "keypad/KeyEvent.h"
#include "screens/KeySendingStatus.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/SettingsModel.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"

#include <QAccessible>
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

/// For the screens that need the keypad link itself (keycap matching, devices): a real link over a scripted
/// central, made afresh by `reset`; and the settings screen's objects over the shared test settings.
class ScreensStage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* link READ link NOTIFY linkChanged)

public:
    ScreensStage(UserDefaults& defaults, ProfileStore& profile)
        : m_bindings(defaults, nullptr), m_settings(defaults, profile, m_bindings, &m_chooser), m_sending(m_injector)
    {
    }

    QObject* link() const { return m_link ? m_link->ble.get() : nullptr; }
    KeySendingStatus* keySending() { return &m_sending; }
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

Q_SIGNALS:
    void linkChanged();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<KeypadLinkFixture> m_link;
    KeyBindingStore m_bindings;
    FakeFileChooser m_chooser;
    SettingsModel m_settings;
    FakeKeyInjector m_injector;
    KeySendingStatus m_sending;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        m_settings = std::make_unique<TestSettings>();
        m_defaults = m_settings->open();
        m_palette = std::make_unique<Palette>(nullptr);
        m_profile = std::make_unique<ProfileStore>(*m_defaults, m_dir.filePath(QStringLiteral("avatar.png")), [] {});
        m_shell = std::make_unique<ShellModel>();
        m_keys = std::make_unique<FakeKeySource>();
        m_stage = std::make_unique<ScreensStage>(*m_defaults, *m_profile);
        ShellQml::prepare(*engine, {m_palette.get(), m_profile.get(), m_keys.get(), nullptr, m_shell.get(),
                                    m_stage->keySending(), m_stage->settings()});
        engine->rootContext()->setContextProperty(QStringLiteral("stage"), m_stage.get());
        engine->rootContext()->setContextProperty(QStringLiteral("keys"), m_keys.get());
        engine->rootContext()->setContextProperty(QStringLiteral("a11y"), &m_a11y);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<ShellModel> m_shell;
    std::unique_ptr<FakeKeySource> m_keys;
    std::unique_ptr<ScreensStage> m_stage;
    AccessibilityProbe m_a11y;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)
#include "tst_qml_shell.moc"
