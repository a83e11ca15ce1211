/*
 * Picks a text colour for the tray's panel from session facts. The environment override wins, then
 * the desktop list, then on KDE the portal preference or the kdeglobals window colour.
 * fromEnvironment gathers every fact except the portal preference.
 */
#include "platform/linux/tray/TrayPanelColor.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

namespace {

// Matches whole entries regardless of case, so gnome matches GNOME but GNOME-Classic does not.
bool hasDesktop(const QStringList& desktops, const char* name)
{
    for (const QString& desktop : desktops) {
        if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Relative luminance of an sRGB colour (WCAG).
double luminance(const QColor& color)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QColor textFor(bool darkPanel)
{
    return darkPanel ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

TrayPanelFacts TrayPanelFacts::fromEnvironment()
{
    TrayPanelFacts facts;
    facts.textColorOverride = qEnvironmentVariable("RIZOVO_TRAY_TEXT_COLOR");
    facts.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("kdeglobals"));
    QFile file(path);
    // A colour scheme is a few kilobytes; anything far larger is not one.
    if (file.open(QIODevice::ReadOnly) && file.size() < 1024 * 1024)
        facts.kdeWindowBackground = kdeglobalsWindowBackground(QString::fromUtf8(file.readAll()));
    return facts;
}

std::optional<QColor> trayPanelTextColor(const TrayPanelFacts& facts)
{
    // QColor parses colour names and hex forms such as #eeeeee; an override that is empty or
    // cannot be parsed falls through to the desktop rules.
    const QColor chosen(facts.textColorOverride.trimmed());
    if (!facts.textColorOverride.trimmed().isEmpty() && chosen.isValid())
        return chosen;
    const QStringList desktops = facts.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // For ubuntu:GNOME the list is [ubuntu, GNOME] and the text is white; GNOME-Classic:GNOME
    // skips this branch.
    if (hasDesktop(desktops, "GNOME") && !hasDesktop(desktops, "GNOME-Classic"))
        return textFor(true);
    if (hasDesktop(desktops, "KDE")) {
        // When both are known, the portal preference wins over kdeglobals.
        if (facts.prefersDark)
            return textFor(*facts.prefersDark);
        // For example, a background of 49,54,59 gives a luminance near 0.036, below 0.18, so the
        // text is white; 239,240,241 gives about 0.87, so the text is black.
        if (facts.kdeWindowBackground)
            return textFor(luminance(*facts.kdeWindowBackground) < 0.18);
    }
    return std::nullopt;
}

std::optional<QColor> kdeglobalsWindowBackground(const QString& kdeglobals)
{
    bool inWindowColors = false;
    const QStringList lines = kdeglobals.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inWindowColors = line == QLatin1String("[Colors:Window]");
            continue;
        }
        if (!inWindowColors)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first BackgroundNormal key inside a group headed exactly [Colors:Window]
        // counts, and a malformed value ends the search with nothing rather than looking further.
        if (eq <= 0 || line.left(eq).trimmed() != QLatin1String("BackgroundNormal"))
            continue;
        // Each of the first three comma-separated parts must be an integer from 0 to 255: 49,54,59
        // gives QColor(49,54,59), while 49,54 or 49,300,59 gives nothing.
        const QStringList parts = line.mid(eq + 1).split(QLatin1Char(','));
        if (parts.size() < 3)
            return std::nullopt;
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            channels[i] = parts.at(i).trimmed().toInt(&ok);
            if (!ok || channels[i] < 0 || channels[i] > 255)
                return std::nullopt;
        }
        return QColor(channels[0], channels[1], channels[2]);
    }
    return std::nullopt;
}
