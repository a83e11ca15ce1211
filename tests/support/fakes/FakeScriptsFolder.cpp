#include "FakeScriptsFolder.h"

void FakeScriptsFolder::runScript(const QString& name, std::function<void(int status)> done)
{
    // A run is recorded at once, even when it is held.
    m_runs << name;
    if (holdRuns)
        m_held.append({name, std::move(done)});
    else if (done)
        done(statuses.value(name, 0));
}

void FakeScriptsFolder::finishRuns()
{
    // The exchange empties the held list first, so a callback that starts another held run adds it
    // to a fresh list.
    const auto held = std::exchange(m_held, {});
    for (const auto& [name, done] : held) {
        if (done)
            done(statuses.value(name, 0));
    }
}
