#pragma once

#include "platform/ApplicationCatalog.h"
#include "screens/BindingScreenServices.h"

#include <QAbstractListModel>
#include <QPointer>

/// The rows of the application chooser: the installed applications as the catalogue sorts them, read off the
/// main thread when the services arrive, narrowed by `filter` as the user types (a case-insensitive part of
/// the name or the id). Icons are image URLs that the view loads on the main thread, only for rows it shows.
class ApplicationChooserModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(BindingScreenServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IconRole, IdRole };

    explicit ApplicationChooserModel(QObject* parent = nullptr);

    BindingScreenServices* services() const { return m_services; }
    /// Starts reading the applications.
    void setServices(BindingScreenServices* services);
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    bool loading() const { return m_loading; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The entry path of the row `row` (what a binding stores); empty outside the rows.
    Q_INVOKABLE QString pathAt(int row) const;
    /// Whether `application` is listed under `filter`.
    static bool matches(const InstalledApplication& application, const QString& filter);

Q_SIGNALS:
    void servicesChanged();
    void filterChanged();
    void loadingChanged();
    void countChanged();

private:
    void setApplications(const QList<InstalledApplication>& applications);
    void refilter();

    QPointer<BindingScreenServices> m_services;
    QString m_filter;
    bool m_loading = false;
    QList<InstalledApplication> m_all;
    QList<InstalledApplication> m_rows;
};
