#include "screens/UiFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {
const QString kFallbackFamily = QStringLiteral("NanumGothic");
}

QString UiFont::chooseFamily(const QString& systemFamily, bool systemFamilyHasHangul,
                             const QStringList& installedFamilies)
{
    if (systemFamilyHasHangul)
        return systemFamily;
    if (installedFamilies.contains(kFallbackFamily))
        return kFallbackFamily;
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
