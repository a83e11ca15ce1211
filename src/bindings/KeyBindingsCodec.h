#pragma once

#include "bindings/KeyAction.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// The stored JSON form of the bindings ("KeyBindingStore.bindings").
///
/// The document is an object whose member names are positions in decimal and whose values are actions. An
/// enumeration value (KeyAction, MacroAction, LinkAction) is an object with exactly one member named after
/// its case, holding an object with the case's values: a labelled value under its label, an unlabelled one
/// under "_0". SystemAction and RuraAction are strings holding the raw value; a ShortcutKey is an object with
/// "keyCode", "modifiers" and "display".

/// The text of the error for an enumeration object that has no member or more than one.
inline constexpr char invalidNumberOfKeysError[] = "Invalid number of keys found, expected one.";

/// Writes compact UTF-8 JSON: positions in ascending order, the members of each object in the order of the
/// fields (keyCode, modifiers, display; "_0" before "pressReturn"), no white space and no extra members.
/// Strings are written as UTF-8 with only '"', '\' and control characters escaped.
QByteArray encodeBindings(const KeyBindings& bindings);

struct BindingsDecodeResult
{
    /// The bindings; none when the document failed.
    std::optional<KeyBindings> bindings;
    /// Why the document failed; empty on success.
    QString error;
    /// Where it failed, as member names joined by "/" (e.g. "7/link/_0"); empty at the top or on success.
    QString errorPath;
};

/// Reads a stored document strictly; any error fails the whole document:
/// - not JSON (including invalid UTF-8 and unpaired surrogate escapes), or not an object at the top;
/// - an enumeration object with no member or several members (`invalidNumberOfKeysError`), or an unknown
///   case name; an unknown SystemAction or RuraAction raw value;
/// - a missing member, a member of the wrong type (null included), a repeated member name;
/// - a position name that is not an integer. A position is what an integer-keyed decoder reads from a
///   member name: an optional '+' or '-' and one or more ASCII digits (leading zeros allowed), nothing else
///   (no spaces, fractions or exponents), within the range of `int`. Two names for the same position
///   ("1" and "01") are a repeated member.
/// - integers ("keyCode" 0 to 65535, "modifiers" 0 to 2^64 - 1) must be JSON integers: digits only, no
///   fraction or exponent ("-0" reads as 0); Booleans must be true or false.
/// Members that an associated-value object or a shortcut object has beyond the ones read are ignored, as the
/// standard decoder does; the encoder never writes them.
BindingsDecodeResult decodeBindings(QByteArrayView data);
