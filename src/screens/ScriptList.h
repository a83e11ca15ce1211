#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class BindingScreenServices;

/// The names of the user's scripts for the links screen, listed off the main thread, with the ones that are not
/// safe to run (someone else could change them; a press beeps instead). Every load that finishes sets the
/// list, so of two loads that overlap the one that finishes last decides; `loading` holds while any load runs.
class ScriptList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
    Q_PROPERTY(QStringList unsafeNames READ unsafeNames NOTIFY namesChanged)
    Q_PROPERTY(QString unsafeDetail READ unsafeDetail CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit ScriptList(QObject* parent = nullptr);

    void setServices(BindingScreenServices* services) { m_services = services; }

    QStringList names() const { return m_names; }
    /// The listed scripts that are not run: not the user's, or writable by their group or others.
    QStringList unsafeNames() const { return m_unsafeNames; }
    /// The line the list shows under such a script.
    static QString unsafeDetail();
    bool loading() const { return m_running > 0; }

    /// Starts a load (the screen's start, "새로고침" and "다시 확인").
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void namesChanged();
    void loadingChanged();

private:
    struct Listing
    {
        QStringList names;
        QStringList unsafeNames;
    };
    void finished(const Listing& listing);

    QPointer<BindingScreenServices> m_services;
    QStringList m_names;
    QStringList m_unsafeNames;
    int m_running = 0;
};
