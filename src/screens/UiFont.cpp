#include "screens/UiFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {
// Both from fonts-nanum, in order of preference. NanumSquare's faces are about 0.7 MB each, NanumGothic's
// about 4.7 MB (most of it hinting code in every glyph): Hangul text touches glyphs all over the file, so the
// lighter face keeps several megabytes of font out of memory.
const QStringList kFallbackFamilies = {QStringLiteral("NanumSquare"), QStringLiteral("NanumGothic")};
} // namespace

QString UiFont::chooseFamily(const QString& systemFamily, bool systemFamilyHasHangul,
                             const QStringList& installedFamilies)
{
    if (systemFamilyHasHangul)
        return systemFamily;
    for (const QString& family : kFallbackFamilies) {
        if (installedFamilies.contains(family))
            return family;
    }
    return systemFamily;
}

QString UiFont::apply()
{
    QFont font = QGuiApplication::font();
    // The configured family may be an alias such as "Sans Serif"; ask which face it resolves to.
    const QString resolved = QFontInfo(font).family();
    const bool hasHangul = QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Korean);
    const QString family = chooseFamily(resolved, hasHangul, QFontDatabase::families());
    if (family != resolved) {
        font.setFamilies({family, resolved});
        QGuiApplication::setFont(font);
    }
    return family;
}
