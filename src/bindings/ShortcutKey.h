#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

/// A recorded keyboard shortcut: a macOS virtual key code, modifier-flag bits as the shortcut recorder
/// stored them, and the text shown to the user. Equal when every field is equal.
struct ShortcutKey
{
    Q_GADGET
    Q_PROPERTY(quint16 keyCode MEMBER keyCode)
    Q_PROPERTY(quint64 modifiers MEMBER modifiers)
    Q_PROPERTY(QString display MEMBER display)

public:
    quint16 keyCode = 0;
    quint64 modifiers = 0;
    QString display;

    friend bool operator==(const ShortcutKey&, const ShortcutKey&) = default;
};

Q_DECLARE_METATYPE(ShortcutKey)
