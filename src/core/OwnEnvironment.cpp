/*
 * Keeps a mutex-guarded list of the variables this process has changed, each with the value the
 * user had before the first change. set records a name only on its first call and then writes the
 * process environment. forChildren starts from the current system environment and puts each
 * recorded variable back as the user had it, while names reads the list in first-set order.
 */
#include "core/OwnEnvironment.h"

#include <QMutex>

#include <optional>
#include <utility>
#include <vector>

namespace OwnEnvironment {
namespace {

struct Record
{
    QByteArray name;
    std::optional<QByteArray> userValue; // none: the user had not set it
};

QMutex& lock()
{
    // Function-local statics are built on first use, so set works even when it is called during
    // the static initialisation of other files.
    static QMutex mutex;
    return mutex;
}

std::vector<Record>& records()
{
    static std::vector<Record> list;
    return list;
}

} // namespace

void set(const char* name, const QByteArray& value)
{
    const QMutexLocker locker(&lock());
    const QByteArray key(name);
    bool known = false;
    for (const Record& record : records())
        known = known || record.name == key;
    // Only the first change counts: later ones replace our own value, not the user's.
    if (!known)
        records().push_back({key, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
}

QProcessEnvironment forChildren()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QMutexLocker locker(&lock());
    for (const Record& record : records()) {
        const QString name = QString::fromLocal8Bit(record.name);
        if (record.userValue)
            environment.insert(name, QString::fromLocal8Bit(*record.userValue));
        else
            environment.remove(name);
    }
    return environment;
}

QList<QByteArray> names()
{
    const QMutexLocker locker(&lock());
    QList<QByteArray> list;
    for (const Record& record : records())
        list.append(record.name);
    return list;
}

} // namespace OwnEnvironment
