#include "TestSettings.h"
#include "keypad/KeyEvent.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"

#include <QQmlContext>
#include <QQmlEngine>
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
        ShellQml::prepare(*engine, {m_palette.get(), m_profile.get(), m_keys.get(), nullptr, m_shell.get()});
        engine->rootContext()->setContextProperty(QStringLiteral("keys"), m_keys.get());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<ShellModel> m_shell;
    std::unique_ptr<FakeKeySource> m_keys;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_shell, Setup)
#include "tst_qml_shell.moc"
