#pragma once

#include "bindings/SystemAction.h"

#include <QMetaType>
#include <QString>

/// A link: open an application, a URL or a file, run a script of the user's scripts folder by name, or run a
/// system action. The script case is stored under its old tag "runShortcut" (see KeyBindingsCodec).
/// Built through the five factories; equal when the case and its values are equal.
class LinkAction
{
public:
    enum class Kind : quint8 { openApp, openURL, openFile, runScript, system };

    /// The default value opens an empty URL (needed by QVariant and containers).
    LinkAction() = default;

    static LinkAction openApp(const QString& path);
    static LinkAction openURL(const QString& text);
    static LinkAction openFile(const QString& path);
    static LinkAction runScript(const QString& name);
    static LinkAction system(SystemAction action);

    Kind kind() const { return m_kind; }
    /// The application's path (`openApp`) or the file or folder path (`openFile`); empty otherwise.
    const QString& path() const { return (m_kind == Kind::openApp || m_kind == Kind::openFile) ? m_text : empty(); }
    /// The address as the user typed it (`openURL`); empty otherwise.
    const QString& text() const { return m_kind == Kind::openURL ? m_text : empty(); }
    /// The script's name (`runScript`); empty otherwise.
    const QString& name() const { return m_kind == Kind::runScript ? m_text : empty(); }
    /// The system action (`system`); meaningless for the other cases.
    SystemAction systemAction() const { return m_system; }

    friend bool operator==(const LinkAction&, const LinkAction&) = default;

private:
    static const QString& empty();

    Kind m_kind = Kind::openURL;
    QString m_text;
    SystemAction m_system;
};

Q_DECLARE_METATYPE(LinkAction)
