/*
 * A list model of installed applications filtered by a search text. setServices starts loading the
 * catalog, setApplications stores the full list, and refilter rebuilds the visible rows from it.
 * data and pathAt read only those filtered rows.
 */
#include "screens/ApplicationChooserModel.h"

#include "screens/BindingScreenServices.h"

ApplicationChooserModel::ApplicationChooserModel(QObject* parent) : QAbstractListModel(parent) {}

void ApplicationChooserModel::setServices(BindingScreenServices* services)
{
    if (services == m_services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
    // With services cleared nothing reloads, and the rows already shown stay.
    if (!m_services)
        return;
    m_loading = true;
    Q_EMIT loadingChanged();
    ApplicationCatalog& catalog = m_services->applications();
    // The list is fetched through runInBackground and passed to setApplications; loading stays
    // true until then.
    m_services->runInBackground<QList<InstalledApplication>>(
        this, [&catalog] { return catalog.applications(); },
        [this](const QList<InstalledApplication>& applications) { setApplications(applications); });
}

void ApplicationChooserModel::setApplications(const QList<InstalledApplication>& applications)
{
    m_all = applications;
    m_loading = false;
    // The rows are rebuilt before loadingChanged, so a view that reacts to loading turning false
    // already sees them.
    refilter();
    Q_EMIT loadingChanged();
}

void ApplicationChooserModel::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    refilter();
}

bool ApplicationChooserModel::matches(const InstalledApplication& application, const QString& filter)
{
    // The filter is trimmed, so " fire " matches the name "Firefox" regardless of case; an id
    // match is enough too.
    const QString wanted = filter.trimmed();
    return wanted.isEmpty() || application.name.contains(wanted, Qt::CaseInsensitive) ||
           application.id.contains(wanted, Qt::CaseInsensitive);
}

void ApplicationChooserModel::refilter()
{
    // A full reset is used because a new filter can change any row.
    beginResetModel();
    m_rows.clear();
    for (const InstalledApplication& application : std::as_const(m_all)) {
        if (matches(application, m_filter))
            m_rows << application;
    }
    endResetModel();
    Q_EMIT countChanged();
}

int ApplicationChooserModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ApplicationChooserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const InstalledApplication& application = m_rows.at(index.row());
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        // The display role gives the name, the same as NameRole.
        return application.name;
    case PathRole:
        return application.path;
    case IconRole:
        return BindingScreenServices::applicationIconUrl(application.icon);
    case IdRole:
        return application.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ApplicationChooserModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IconRole, "iconUrl"}, {IdRole, "appId"}};
}

QString ApplicationChooserModel::pathAt(int row) const
{
    // A row out of range gives a null string, not an error.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).path : QString();
}
