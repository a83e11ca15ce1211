#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class BindingScreenServices;

/// The names of the user's scripts for the links screen, listed off the main thread. Every load that finishes
/// sets the list, so of two loads that overlap the one that finishes last decides; `loading` holds while any
/// load runs.
class ScriptList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit ScriptList(QObject* parent = nullptr);

    void setServices(BindingScreenServices* services) { m_services = services; }

    QStringList names() const { return m_names; }
    bool loading() const { return m_running > 0; }

    /// Starts a load (the screen's start, "새로고침" and "다시 확인").
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void namesChanged();
    void loadingChanged();

private:
    void finished(const QStringList& names);

    QPointer<BindingScreenServices> m_services;
    QStringList m_names;
    int m_running = 0;
};
