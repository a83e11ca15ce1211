/*
 * Factories for the three cases: openURL stores its address in m_text like typeText, openApp uses
 * m_path, and only typeText sets pressReturn.
 */
#include "bindings/MacroAction.h"

MacroAction MacroAction::typeText(const QString& text, bool pressReturn)
{
    MacroAction action;
    action.m_kind = Kind::typeText;
    action.m_text = text;
    action.m_pressReturn = pressReturn;
    return action;
}

MacroAction MacroAction::openURL(const QString& text)
{
    MacroAction action;
    action.m_kind = Kind::openURL;
    action.m_text = text;
    return action;
}

MacroAction MacroAction::openApp(const QString& path)
{
    MacroAction action;
    action.m_kind = Kind::openApp;
    action.m_path = path;
    return action;
}
