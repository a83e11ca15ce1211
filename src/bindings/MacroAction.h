#pragma once

#include <QMetaType>
#include <QString>

/// A macro: type a text (optionally followed by Return), open a URL as typed, or open an application.
/// Built through the three factories; equal when the case and its values are equal.
class MacroAction
{
public:
    enum class Kind : quint8 { typeText, openURL, openApp };

    /// The default value is an empty text macro (needed by QVariant and containers).
    MacroAction() = default;

    static MacroAction typeText(const QString& text, bool pressReturn);
    static MacroAction openURL(const QString& text);
    static MacroAction openApp(const QString& path);

    Kind kind() const { return m_kind; }
    /// The text to type (`typeText`) or the address as the user typed it (`openURL`); empty otherwise.
    const QString& text() const { return m_text; }
    /// Whether Return follows the text (`typeText` only).
    bool pressReturn() const { return m_pressReturn; }
    /// The application's path (`openApp`); empty otherwise.
    const QString& path() const { return m_path; }

    friend bool operator==(const MacroAction&, const MacroAction&) = default;

private:
    Kind m_kind = Kind::typeText;
    QString m_text;
    bool m_pressReturn = false;
    QString m_path;
};

Q_DECLARE_METATYPE(MacroAction)
