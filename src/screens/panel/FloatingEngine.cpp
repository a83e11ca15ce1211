/*
 * Owns one QQmlEngine, created lazily and shared by the floating windows, and builds QQuickViews
 * on it. createView goes through engine(), so the setup always runs before the first view loads
 * its source.
 */
#include "screens/panel/FloatingEngine.h"

#include "core/LogCategories.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

FloatingEngine::FloatingEngine(ShellQml::Objects objects, QObject* usage, QObject* presenter)
    : m_objects(objects), m_usage(usage), m_presenter(presenter)
{
}

FloatingEngine::~FloatingEngine() = default;

QQmlEngine& FloatingEngine::engine()
{
    if (!m_engine) {
        m_engine = std::make_unique<QQmlEngine>();
        // The context properties are set once, at creation; later calls reuse this engine, so the
        // objects must stay valid for as long as it lives.
        ShellQml::prepare(*m_engine, m_objects);
        m_engine->rootContext()->setContextProperty(QStringLiteral("usage"), m_usage);
        m_engine->rootContext()->setContextProperty(QStringLiteral("usagePresenter"), m_presenter);
    }
    return *m_engine;
}

std::unique_ptr<QQuickView> FloatingEngine::createView(const QString& fileName, const QVariantMap& properties)
{
    auto view = std::make_unique<QQuickView>(&engine(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties take effect only when set before setSource, which is why they come first;
    // an empty map is skipped.
    if (!properties.isEmpty())
        view->setInitialProperties(properties);
    view->setSource(moduleFile(fileName));
    if (view->status() == QQuickView::Error) {
        for (const QQmlError& error : view->errors())
            qCWarning(lcScreens, "%s", qPrintable(error.toString()));
    }
    return view;
}

QUrl FloatingEngine::moduleFile(const QString& fileName)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Rizovo/") + fileName);
}
