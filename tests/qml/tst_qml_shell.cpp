#include "FakeApplicationCatalog.h"
#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeFileChooser.h"
#include "FakeShortcutsTool.h"
#include "TestSettings.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/KeyBindingsCodec.h"
#include "keypad/KeyEvent.h"
#include "screens/BindingScreenServices.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"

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
    FakeShortcutsTool m_scripts;
    FakeDesktop m_desktop;
    FakeFileChooser m_chooser;
    FakeClipboard m_clipboard;
    FakeApplicationCatalog m_applications;
    BindingScreenServices m_services;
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
        m_bindings = std::make_unique<KeyBindingStore>(*m_defaults, nullptr);
        m_bindingFakes = std::make_unique<BindingFakes>(*m_bindings, *m_defaults);
        ShellQml::prepare(*engine, {m_palette.get(), m_profile.get(), m_keys.get(), m_bindings.get(), m_shell.get(),
                                    m_bindingFakes->services()});
        engine->rootContext()->setContextProperty(QStringLiteral("fakes"), m_bindingFakes.get());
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
    std::unique_ptr<KeyBindingStore> m_bindings;
    std::unique_ptr<BindingFakes> m_bindingFakes;
    AccessibilityProbe m_a11y;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)
#include "tst_qml_shell.moc"
