#pragma once

#include "platform/DisplayConfig.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <optional>

/// Displays on GNOME through Mutter's `org.gnome.Mutter.DisplayConfig`: the state comes from `GetCurrentState`
/// (asked at start and whenever Mutter signals `MonitorsChanged`) and the questions are answered from it.
/// Mirroring is `ApplyMonitorsConfig` with method 1 (temporary, as the displays settings would ask for it)
/// and one logical monitor holding every monitor in a mode of one size they all have; ending it gives each
/// monitor a logical monitor of its own in its preferred mode, side by side from the left.
class MutterDisplayConfig final : public QObject, public DisplayConfig
{
    Q_OBJECT

public:
    struct Mode
    {
        QString id;
        QSize size;
        double refresh = 0;
        double preferredScale = 1;
        bool current = false;
        bool preferred = false;
    };
    struct Monitor
    {
        QString connector;
        QList<Mode> modes;
    };
    struct LogicalMonitor
    {
        int x = 0;
        int y = 0;
        double scale = 1;
        quint32 transform = 0;
        bool primary = false;
        QStringList connectors;
    };
    struct State
    {
        quint32 serial = 0;
        QList<Monitor> monitors;
        QList<LogicalMonitor> logicalMonitors;
        bool logicalLayout = true; // "layout-mode" 1: positions in logical pixels (size / scale)
    };
    /// One logical monitor of a configuration to apply: its place and its monitors with their mode ids.
    struct LogicalMonitorConfig
    {
        int x = 0;
        int y = 0;
        double scale = 1;
        quint32 transform = 0;
        bool primary = false;
        QList<QPair<QString, QString>> monitors; // connector, mode id
    };

    explicit MutterDisplayConfig(const QDBusConnection& bus, QObject* parent = nullptr);

    QList<DisplayId> onlineDisplays() const override;
    DisplayId mainDisplay() const override;
    bool isInMirrorSet(DisplayId display) const override;
    bool configureMirroring(const QList<DisplayId>& displays, DisplayId target) override;

    /// Every monitor of `state` in one logical monitor at the primary's place, each in its mode of the largest
    /// size that all of them have; none when they share no size.
    static std::optional<QList<LogicalMonitorConfig>> mirroredConfig(const State& state);
    /// Each monitor in a logical monitor of its own at its preferred mode, side by side from the left, the
    /// primary kept.
    static QList<LogicalMonitorConfig> sideBySideConfig(const State& state);

    /// Registers the D-Bus types of Mutter's state and configurations (once).
    static void registerTypes();

Q_SIGNALS:
    /// A new state was read.
    void stateChanged();

private Q_SLOTS:
    void refresh();

private:
    DisplayId idFor(const QString& connector) const;
    QString connectorFor(DisplayId id) const;

    QDBusConnection m_bus;
    State m_state;
    bool m_hasState = false;
    QStringList m_connectors; // a display's id is its place in this list plus 1
};
