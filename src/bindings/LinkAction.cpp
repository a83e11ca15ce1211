/*
 * Each factory sets the case and fills one payload: the path, address or script name share m_text,
 * the system case sets m_system, and the other field keeps its default.
 */
#include "bindings/LinkAction.h"

const QString& LinkAction::empty()
{
    // One static empty string lets the accessors return a reference for the wrong case without it
    // dangling.
    static const QString none;
    return none;
}

LinkAction LinkAction::openApp(const QString& path)
{
    LinkAction action;
    action.m_kind = Kind::openApp;
    action.m_text = path;
    return action;
}

LinkAction LinkAction::openURL(const QString& text)
{
    LinkAction action;
    action.m_kind = Kind::openURL;
    action.m_text = text;
    return action;
}

LinkAction LinkAction::openFile(const QString& path)
{
    LinkAction action;
    action.m_kind = Kind::openFile;
    action.m_text = path;
    return action;
}

LinkAction LinkAction::runScript(const QString& name)
{
    LinkAction action;
    action.m_kind = Kind::runScript;
    action.m_text = name;
    return action;
}

LinkAction LinkAction::system(SystemAction systemAction)
{
    LinkAction action;
    action.m_kind = Kind::system;
    action.m_system = systemAction;
    return action;
}
