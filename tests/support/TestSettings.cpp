/*
 * Reads and writes the fixture's settings file directly, without UserDefaults; a file that cannot
 * be opened reads as empty.
 */
#include "TestSettings.h"

#include <QFile>

void TestSettings::writeFile(const QByteArray& contents) const
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

QByteArray TestSettings::readFile() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
