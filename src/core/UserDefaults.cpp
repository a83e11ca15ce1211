#include "core/UserDefaults.h"

#include "core/LogCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <optional>

namespace {

// Parses Booleans as QSettings writes them ("true"/"false") and as a hand-edited file may hold them.
std::optional<bool> toBool(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong() != 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> toDouble(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Rizovo/Rizovo.conf");
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_defaults.insert(it.key(), it.value());
}

bool UserDefaults::hasObject(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_defaults.value(key);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    if (m_settings->contains(key)) {
        if (auto b = toBool(m_settings->value(key)))
            return *b;
    }
    if (auto b = toBool(m_defaults.value(key)))
        return *b;
    return fallback;
}

qint64 UserDefaults::intValue(const QString& key, qint64 fallback) const
{
    const auto read = [](const QVariant& v) -> std::optional<qint64> {
        const auto d = toDouble(v);
        if (!d || *d < -9.2e18 || *d > 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(*d);
    };
    if (m_settings->contains(key)) {
        if (auto i = read(m_settings->value(key)))
            return *i;
    }
    if (auto i = read(m_defaults.value(key)))
        return *i;
    return fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    if (m_settings->contains(key)) {
        if (auto d = toDouble(m_settings->value(key)))
            return *d;
    }
    if (auto d = toDouble(m_defaults.value(key)))
        return *d;
    return fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return fallback;
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return {};
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    write(key);
}

void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    write(key);
}

void UserDefaults::write(const QString& key)
{
    createPrivateFile();
    if (sync()) {
        m_failedKeys.clear(); // everything held in memory is stored now
        narrowFileMode();
    } else if (!m_failedKeys.contains(key)) {
        m_failedKeys.insert(key);
        qCWarning(lcSettings, "Could not store the setting %s in %s; the change holds until Rizovo quits",
                  qPrintable(key), qPrintable(filePath()));
        Q_EMIT writeFailed(key);
    }
    Q_EMIT changed(key);
}

bool UserDefaults::sync()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // QSettings keeps its first error for good (a format error of the file as read, too), so a later success
    // would not show. A fresh object over the same file shares the unsaved changes (QSettings keeps them per
    // file), writes them again as it opens and reports on that write alone.
    auto fresh = std::make_unique<QSettings>(m_settings->fileName(), QSettings::IniFormat);
    m_settings.swap(fresh);
    return m_settings->status() == QSettings::NoError;
}

void UserDefaults::createPrivateFile() const
{
    // QSettings writes through a temporary file that keeps the mode of the file it replaces, but gives a new
    // file the umask's mode: an empty file made here first makes every later write 0600.
    const QString path = filePath();
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly))
        file.setPermissions(userOnly); // the umask may have taken the owner's bits too
}

void UserDefaults::narrowFileMode() const
{
    // A file from before (or one that another program replaced) may be readable by others: narrow it.
    const QString path = filePath();
    const QFileInfo info(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.isFile() && info.permissions().testAnyFlags(others))
        QFile::setPermissions(path, info.permissions() & ~others);
}
