/*
 * Records each mirroring request as a line and keeps the set of mirrored displays up to date for
 * the test.
 */
#include "FakeDisplayConfig.h"

bool FakeDisplayConfig::configureMirroring(const QList<DisplayId>& targets, DisplayId target)
{
    QStringList ids;
    for (const DisplayId id : targets)
        ids << QString::number(id);
    m_calls << QStringLiteral("mirror %1 onto %2").arg(ids.join(QLatin1Char(','))).arg(target);
    for (const DisplayId id : targets) {
        // A target of zero clears the whole set. With no targets the loop never runs, so the set
        // stays as it is.
        if (target) {
            mirrored.insert(id);
            mirrored.insert(target);
        } else {
            mirrored.clear();
        }
    }
    return true;
}
