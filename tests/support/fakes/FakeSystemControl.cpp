#include "FakeSystemControl.h"

void FakeSystemControl::outputVolume(std::function<void(std::optional<int>)> done)
{
    m_calls << QStringLiteral("outputVolume");
    if (done)
        done(failing.contains(QStringLiteral("outputVolume")) ? std::nullopt : volume);
}

void FakeSystemControl::setOutputVolume(int percent, Done done)
{
    // The volume changes only on success; with the call failing, setOutputVolume 57 leaves 50 in
    // place.
    const bool ok = !failing.contains(QStringLiteral("setOutputVolume"));
    if (ok)
        volume = percent;
    m_calls << QStringLiteral("setOutputVolume %1").arg(percent);
    if (done)
        done(ok);
}

// The recorded call name is also the key looked up in failing.
void FakeSystemControl::answer(const QString& call, const Done& done)
{
    m_calls << call;
    if (done)
        done(!failing.contains(call));
}
