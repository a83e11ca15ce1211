#pragma once

#include "platform/ScriptsFolder.h"

#include <QHash>
#include <QList>

/// Lists `names`; records each run by name in `runs()`. A run ends with the status in `statuses` (0 when
/// absent) at once, or, with `holdRuns`, only when the test calls `finishRuns()`.
class FakeScriptsFolder : public ScriptsFolder
{
public:
    QStringList listScripts() const override { return names; }
    void runScript(const QString& name, std::function<void(int status)> done) override;
    QString location() const override { return QStringLiteral("/shortcuts"); }

    const QStringList& runs() const { return m_runs; }
    /// Ends every held run.
    void finishRuns();

    QStringList names;
    QHash<QString, int> statuses;
    bool holdRuns = false;

private:
    QStringList m_runs;
    QList<std::pair<QString, std::function<void(int)>>> m_held;
};
