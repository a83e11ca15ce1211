#pragma once

#include <QString>
#include <QStringList>

/// Chooses the application font so that Hangul renders and digits and Hangul come from one face.
class UiFont
{
public:
    /// The family to use: `systemFamily` when it covers Hangul, else "NanumSquare" or "NanumGothic" (the
    /// first installed), else `systemFamily` (the font system's fallback still draws Hangul).
    static QString chooseFamily(const QString& systemFamily, bool systemFamilyHasHangul,
                                const QStringList& installedFamilies);
    /// Applies the choice to the running application's default font; returns the family in use.
    static QString apply();
};
