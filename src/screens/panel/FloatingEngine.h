#pragma once

#include "screens/ShellQml.h"

#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickView;

/// The QML engine of the floating windows (the usage panel and the tray's popover), made on first use and
/// shared by them: the main window's module and objects, plus the usage model as `usage` and its presenter as
/// `usagePresenter`.
class FloatingEngine
{
public:
    /// Every object must outlive the engine; `usage` may be a stand-in with the same properties.
    FloatingEngine(ShellQml::Objects objects, QObject* usage, QObject* presenter);
    ~FloatingEngine();

    QQmlEngine& engine();
    /// A new window showing the module's file `fileName` (e.g. "UsagePanelView.qml") with `properties` set on
    /// its root before it completes; the caller owns it. Load errors are logged.
    std::unique_ptr<QQuickView> createView(const QString& fileName, const QVariantMap& properties = {});

    static QUrl moduleFile(const QString& fileName);

private:
    ShellQml::Objects m_objects;
    QObject* m_usage;
    QObject* m_presenter;
    std::unique_ptr<QQmlEngine> m_engine;
};
