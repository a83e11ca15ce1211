#pragma once

#include "platform/SystemControl.h"

#include <QSet>
#include <QStringList>

/// Records each request as one line ("toggleMute", "outputVolume", "setOutputVolume 57", "lockScreen", …) and
/// answers at once: every operation succeeds unless its name is in `failing`; the volume reads `volume`.
class FakeSystemControl : public SystemControl
{
public:
    void toggleMute(Done done) override { answer(QStringLiteral("toggleMute"), done); }
    void outputVolume(std::function<void(std::optional<int>)> done) override;
    void setOutputVolume(int percent, Done done) override;
    void lockScreen(Done done) override { answer(QStringLiteral("lockScreen"), done); }
    void startScreenSaver(Done done) override { answer(QStringLiteral("startScreenSaver"), done); }
    void sleepDisplay(Done done) override { answer(QStringLiteral("sleepDisplay"), done); }
    void captureArea(Done done) override { answer(QStringLiteral("captureArea"), done); }
    void openDisplaySettings(Done done) override { answer(QStringLiteral("openDisplaySettings"), done); }

    const QStringList& calls() const { return m_calls; }
    bool offers(SystemFeature feature) const override { return !missing.contains(feature); }

    QSet<QString> failing;
    /// What this desktop offers no way to do.
    QSet<SystemFeature> missing;
    std::optional<int> volume = 50;

private:
    void answer(const QString& call, const Done& done);

    QStringList m_calls;
};
