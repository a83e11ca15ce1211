#pragma once

#include <QObject>
#include <QVariantMap>

class UserDefaults;

/// The backend of the "사용량 알림" card on the tray tab: the alerts' switch, the two thresholds and the reset
/// notice, each stored at once under its "usageAlerts." key (the alerts follow the settings by themselves).
/// The second threshold never goes below the first: raising the first past it raises it too.
class UsageAlertsSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY settingsChanged)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY settingsChanged)
    Q_PROPERTY(int second READ second WRITE setSecond NOTIFY settingsChanged)
    Q_PROPERTY(bool onReset READ onReset WRITE setOnReset NOTIFY settingsChanged)
    /// The thresholds' slider: { from, to, step, unit }.
    Q_PROPERTY(QVariantMap slider READ slider CONSTANT)

public:
    explicit UsageAlertsSettingsModel(UserDefaults& defaults, QObject* parent = nullptr);

    bool enabled() const;
    void setEnabled(bool on);
    int first() const;
    /// Stores `value` on the slider's steps; the second threshold follows when it would be below.
    void setFirst(double value);
    int second() const;
    /// Stores `value` on the slider's steps, but never below the first threshold.
    void setSecond(double value);
    bool onReset() const;
    void setOnReset(bool on);
    QVariantMap slider() const;

Q_SIGNALS:
    /// A setting of the card changed (from here or elsewhere).
    void settingsChanged();

private:
    UserDefaults& m_defaults;
};
