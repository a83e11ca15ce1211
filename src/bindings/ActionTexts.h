#pragma once

#include "bindings/KeyAction.h"

#include <QString>

#include <functional>
#include <optional>

/// One-line texts and symbol names that the screens show for bindings. Lengths count user-perceived
/// characters (grapheme clusters), so a Hangul syllable or an emoji with modifiers is one character.
namespace ActionTexts {

/// The name the desktop shows for the application at a path (e.g. a desktop entry's `Name`), if it has one.
using ApplicationNames = std::function<std::optional<QString>(const QString& path)>;

/// The symbol name of a binding's icon.
QString symbol(const KeyAction& action);

/// "입력 · text" (line breaks as spaces, 18 characters then "…"), "열기 · address" (without "https://" and
/// "http://", 22 characters then "…") or "앱 · name": the name `names` gives for a desktop entry (".desktop"),
/// else the application's file name without its extension.
QString title(const MacroAction& action, const ApplicationNames& names = {});

/// "앱 · name" (as for macros), "웹 · address" (as for macros), "열기 · file name", "스크립트 · name" (a user script)
/// or the system action's title.
QString title(const LinkAction& action, const ApplicationNames& names = {});

/// What a screen shows for any binding: the shortcut's display text, the deck action's title, or the macro
/// and link titles above.
QString title(const KeyAction& action, const ApplicationNames& names = {});

/// The last component of `path` (trailing slashes ignored), with or without its extension.
QString lastPathComponent(const QString& path, bool keepExtension);

} // namespace ActionTexts
