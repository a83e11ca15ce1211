#pragma once

#include "bindings/KeyAction.h"

#include <QString>

/// One-line texts and symbol names that the screens show for bindings. Lengths count user-perceived
/// characters (grapheme clusters), so a Hangul syllable or an emoji with modifiers is one character.
namespace ActionTexts {

/// The symbol name of a binding's icon.
QString symbol(const KeyAction& action);

/// "입력 · text" (line breaks as spaces, 18 characters then "…"), "열기 · address" (without "https://" and
/// "http://", 22 characters then "…") or "앱 · name" (the application's file name without its extension).
QString title(const MacroAction& action);

/// "앱 · name", "웹 · address" (as for macros), "열기 · file name", "단축어 · name" or the system action's title.
QString title(const LinkAction& action);

/// What a screen shows for any binding: the shortcut's display text, the deck action's title, or the macro
/// and link titles above.
QString title(const KeyAction& action);

/// The last component of `path` (trailing slashes ignored), with or without its extension.
QString lastPathComponent(const QString& path, bool keepExtension);

} // namespace ActionTexts
