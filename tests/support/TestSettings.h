#pragma once

#include "core/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

/// A settings file in a fresh temporary folder, removed with the fixture.
class TestSettings
{
public:
    TestSettings() : m_path(m_dir.filePath(QStringLiteral("Rizovo.conf"))) {}

    /// The INI file's path (it need not exist yet).
    QString path() const { return m_path; }
    /// Writes the file by hand, as a user or another program would.
    void writeFile(const QByteArray& contents) const;
    /// The file's bytes as stored now.
    QByteArray readFile() const;
    /// A new UserDefaults over the file.
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
