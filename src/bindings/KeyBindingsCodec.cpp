/*
 * Turns the bindings map into compact JSON by appending text directly, and reads it back with a
 * strict decoder over parsed StrictJson values. The encoder writes every enumeration as a
 * one-member object named after its case, holding an object with the case's values, through paired
 * appendCase and closeCase calls. The decoder walks the same shape top-down: decodeDocument checks
 * each position name, decodeAction picks the case, and decodeShortcut, decodeMacro and decodeLink
 * read the nested values. The Decoder keeps only the first error message and a path of member
 * names, pushed on entry and popped on success, so a failure leaves the path where reading
 * stopped.
 */
#include "bindings/KeyBindingsCodec.h"

#include "core/StrictJson.h"

#include <limits>

using StrictJson::Value;

namespace {

// ---- encoding ----

void appendUnsigned(QByteArray& out, quint64 value)
{
    // QByteArray::number writes plain decimal digits with no sign or padding, the only form
    // unsignedInteger accepts back.
    out.append(QByteArray::number(value));
}

void appendCase(QByteArray& out, const char* name)
{
    // Opens both the enumeration object and its values object, e.g. {"macro":{ ; the closeCase
    // after the case's members closes the two.
    out.append("{\"");
    out.append(name);
    out.append("\":{");
}

// Closes the associated-value object and the enumeration object.
void closeCase(QByteArray& out)
{
    out.append("}}");
}

void appendStringMember(QByteArray& out, const char* name, const QString& value)
{
    out.append('"');
    out.append(name);
    out.append("\":");
    // StrictJson::quoted supplies the surrounding quotes and the escaping.
    out.append(StrictJson::quoted(value));
}

void encodeMacro(QByteArray& out, const MacroAction& action)
{
    switch (action.kind()) {
    case MacroAction::Kind::typeText:
        appendCase(out, "typeText");
        appendStringMember(out, "_0", action.text());
        // typeText is the only macro case with two values; the leading comma separates
        // "pressReturn" from "_0" written just before it.
        out.append(action.pressReturn() ? ",\"pressReturn\":true" : ",\"pressReturn\":false");
        break;
    case MacroAction::Kind::openURL:
        appendCase(out, "openURL");
        appendStringMember(out, "_0", action.text());
        break;
    case MacroAction::Kind::openApp:
        appendCase(out, "openApp");
        appendStringMember(out, "path", action.path());
        break;
    }
    closeCase(out);
}

void encodeLink(QByteArray& out, const LinkAction& action)
{
    switch (action.kind()) {
    case LinkAction::Kind::openApp:
        appendCase(out, "openApp");
        appendStringMember(out, "path", action.path());
        break;
    case LinkAction::Kind::openURL:
        appendCase(out, "openURL");
        appendStringMember(out, "_0", action.text());
        break;
    case LinkAction::Kind::openFile:
        appendCase(out, "openFile");
        appendStringMember(out, "path", action.path());
        break;
    case LinkAction::Kind::runScript:
        // The runScript case is stored under the name "runShortcut", and decodeLink maps that name
        // back to runScript; the two spellings have to change together.
        appendCase(out, "runShortcut");
        appendStringMember(out, "name", action.name());
        break;
    case LinkAction::Kind::system:
        appendCase(out, "system");
        appendStringMember(out, "_0", action.systemAction().rawValue());
        break;
    }
    closeCase(out);
}

void encodeAction(QByteArray& out, const KeyAction& action)
{
    switch (action.kind()) {
    case KeyAction::Kind::shortcut: {
        const ShortcutKey& key = *action.shortcutKey();
        appendCase(out, "shortcut");
        // A shortcut with keyCode 36, modifiers 0 and display "A" comes out as
        // {"shortcut":{"_0":{"keyCode":36,"modifiers":0,"display":"A"}}}.
        out.append("\"_0\":{\"keyCode\":");
        appendUnsigned(out, key.keyCode);
        out.append(",\"modifiers\":");
        appendUnsigned(out, key.modifiers);
        out.append(',');
        appendStringMember(out, "display", key.display);
        // Closes only the shortcut object; the closeCase after the switch closes the values and
        // enumeration objects.
        out.append('}');
        break;
    }
    case KeyAction::Kind::rura:
        appendCase(out, "rura");
        appendStringMember(out, "_0", action.ruraAction()->rawValue());
        break;
    case KeyAction::Kind::macro:
        appendCase(out, "macro");
        out.append("\"_0\":");
        // The macro is a complete enumeration object of its own, with its own closeCase, nested as
        // the "_0" member of the outer case.
        encodeMacro(out, *action.macroAction());
        break;
    case KeyAction::Kind::link:
        appendCase(out, "link");
        out.append("\"_0\":");
        encodeLink(out, *action.linkAction());
        break;
    }
    closeCase(out);
}

// ---- decoding ----

class Decoder
{
public:
    BindingsDecodeResult run(QByteArrayView data)
    {
        StrictJson::ParseResult parsed = StrictJson::parse(data);
        if (!parsed.value)
            return {std::nullopt, QStringLiteral("The data is not valid JSON: ") + parsed.error, {}};
        KeyBindings bindings;
        // On failure m_error holds the first message and m_errorPath the names entered so far; an
        // unknown system value under position 7 gives "7/link/_0/system".
        if (!decodeDocument(*parsed.value, bindings))
            return {std::nullopt, m_error, m_errorPath.join(QLatin1Char('/'))};
        return {std::move(bindings), {}, {}};
    }

private:
    bool fail(const QString& message)
    {
        // Later calls never replace the first message, so the outer returns after a nested failure
        // cannot hide the precise cause.
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    // Positions as an integer-keyed decoder reads a member name; see the header.
    static std::optional<int> position(const QString& name)
    {
        qsizetype i = 0;
        bool negative = false;
        if (i < name.size() && (name[i] == u'+' || name[i] == u'-')) {
            negative = name[i] == u'-';
            ++i;
        }
        // A bare sign or an empty name has no digits and is not a position.
        if (i == name.size())
            return std::nullopt;
        qint64 magnitude = 0;
        // The negative limit is one larger than the positive one: "-2147483648" reaches exactly
        // 2147483648 and becomes INT_MIN, while "2147483648" exceeds 2147483647 and fails.
        const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
        for (; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            magnitude = magnitude * 10 + (c - u'0');
            // Checking after every digit keeps magnitude at most limit * 10 + 9, far inside
            // qint64, however long the name is.
            if (magnitude > limit)
                return std::nullopt;
        }
        return static_cast<int>(negative ? -magnitude : magnitude);
    }

    // A JSON integer within [0, maximum]: the number's text must be digits only (a leading '-' only for 0).
    bool unsignedInteger(const Value& v, quint64 maximum, const char* what, quint64& out)
    {
        const QString wrong =
            QStringLiteral("\"%1\" must be an integer from 0 to %2.").arg(QLatin1String(what)).arg(maximum);
        if (v.type != Value::Type::number)
            return fail(wrong);
        // v.number is the number's text as read, so digits are checked one by one rather than
        // through a floating-point value.
        QByteArrayView text(v.number);
        bool negative = false;
        if (text.startsWith('-')) {
            negative = true;
            text = text.sliced(1);
        }
        quint64 value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return fail(wrong);
            const quint64 digit = quint64(c - '0');
            // Rejects the digit when value * 10 + digit would pass maximum, without overflowing
            // even at 2^64 - 1. With maximum 65535: value 6553 and digit 5 give (65530) / 10 =
            // 6553, accepted as 65535; digit 6 gives 65529 / 10 = 6552, rejected.
            if (value > (maximum - digit) / 10)
                return fail(wrong);
            value = value * 10 + digit;
        }
        // "-0" reads as 0; any other negative number fails.
        if (negative && value != 0)
            return fail(wrong);
        out = value;
        return true;
    }

    bool expectObject(const Value& v, const QString& what)
    {
        if (v.type != Value::Type::object)
            return fail(what + QStringLiteral(" must be a JSON object."));
        return true;
    }

    // The one member of an enumeration object: its case name and value.
    bool enumerationCase(const Value& v, const char* typeName, QString& name, const Value*& value)
    {
        if (!expectObject(v, QLatin1String(typeName)))
            return false;
        // No member and several members fail alike, with the shared constant text.
        if (v.names.size() != 1)
            return fail(QLatin1String(invalidNumberOfKeysError));
        name = v.names.first();
        // names and values are parallel, so the first name pairs with the front value.
        value = &v.values.front();
        return true;
    }

    // The member `name` of an associated-value object (or a shortcut object): exactly one must exist.
    const Value* member(const Value& object, const char* name)
    {
        const Value* found = nullptr;
        // Scans every member instead of stopping at the first match, so a repeated name is caught.
        for (qsizetype i = 0; i < object.names.size(); ++i) {
            if (object.names[i] == QLatin1String(name)) {
                if (found) {
                    fail(QStringLiteral("Member \"%1\" appears more than once.").arg(QLatin1String(name)));
                    return nullptr;
                }
                found = &object.values[size_t(i)];
            }
        }
        if (!found)
            fail(QStringLiteral("Missing member \"%1\".").arg(QLatin1String(name)));
        return found;
    }

    bool stringMember(const Value& object, const char* name, QString& out)
    {
        const Value* v = member(object, name);
        if (!v)
            return false;
        if (v->type != Value::Type::string)
            return fail(QStringLiteral("\"%1\" must be a string.").arg(QLatin1String(name)));
        out = v->string;
        return true;
    }

    // The associated-value object of a case, entered into the error path.
    const Value* values(const QString& caseName, const Value& v)
    {
        // Appended before the type check, so a failing values object already names its case in the
        // path; callers pop it only on success.
        m_errorPath.append(caseName);
        if (!expectObject(v, QStringLiteral("The values of \"%1\"").arg(caseName)))
            return nullptr;
        return &v;
    }

    bool decodeShortcut(const Value& v, ShortcutKey& out)
    {
        m_errorPath.append(QStringLiteral("_0"));
        if (!expectObject(v, QStringLiteral("A shortcut key")))
            return false;
        quint64 keyCode = 0;
        const Value* k = member(v, "keyCode");
        // The bound of 65535 makes the narrowing at the end exact.
        if (!k || !unsignedInteger(*k, std::numeric_limits<quint16>::max(), "keyCode", keyCode))
            return false;
        const Value* m = member(v, "modifiers");
        if (!m || !unsignedInteger(*m, std::numeric_limits<quint64>::max(), "modifiers", out.modifiers))
            return false;
        if (!stringMember(v, "display", out.display))
            return false;
        out.keyCode = static_cast<quint16>(keyCode);
        m_errorPath.removeLast();
        return true;
    }

    bool decodeMacro(const Value& v, MacroAction& out)
    {
        // This pushes "_0" and values pushes the case name, hence the two pops on success.
        m_errorPath.append(QStringLiteral("_0"));
        QString name;
        const Value* inner = nullptr;
        if (!enumerationCase(v, "A macro", name, inner))
            return false;
        const Value* vals = nullptr;
        QString text;
        if (name == u"typeText") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "_0", text))
                return false;
            const Value* r = member(*vals, "pressReturn");
            if (!r)
                return false;
            if (r->type != Value::Type::boolean)
                return fail(QStringLiteral("\"pressReturn\" must be true or false."));
            out = MacroAction::typeText(text, r->boolean);
        } else if (name == u"openURL") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "_0", text))
                return false;
            out = MacroAction::openURL(text);
        } else if (name == u"openApp") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "path", text))
                return false;
            out = MacroAction::openApp(text);
        } else {
            return fail(QStringLiteral("Unknown case \"%1\" of MacroAction.").arg(name));
        }
        m_errorPath.removeLast();
        m_errorPath.removeLast();
        return true;
    }

    bool decodeLink(const Value& v, LinkAction& out)
    {
        m_errorPath.append(QStringLiteral("_0"));
        QString name;
        const Value* inner = nullptr;
        if (!enumerationCase(v, "A link", name, inner))
            return false;
        const Value* vals = nullptr;
        QString text;
        if (name == u"openApp") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "path", text))
                return false;
            out = LinkAction::openApp(text);
        } else if (name == u"openURL") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "_0", text))
                return false;
            out = LinkAction::openURL(text);
        } else if (name == u"openFile") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "path", text))
                return false;
            out = LinkAction::openFile(text);
        } else if (name == u"runShortcut") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "name", text))
                return false;
            out = LinkAction::runScript(text);
        } else if (name == u"system") {
            if (!(vals = values(name, *inner)) || !stringMember(*vals, "_0", text))
                return false;
            // An unknown raw value fails the document instead of being skipped.
            const auto action = SystemAction::fromRawValue(text);
            if (!action)
                return fail(QStringLiteral("Unknown raw value \"%1\" of SystemAction.").arg(text));
            out = LinkAction::system(*action);
        } else {
            return fail(QStringLiteral("Unknown case \"%1\" of LinkAction.").arg(name));
        }
        m_errorPath.removeLast();
        m_errorPath.removeLast();
        return true;
    }

    bool decodeAction(const Value& v, KeyAction& out)
    {
        QString name;
        const Value* inner = nullptr;
        if (!enumerationCase(v, "A key action", name, inner))
            return false;
        // values enters the case name into the path before the name is checked, so an unknown case
        // at position 3 reports the path "3/…" with that name last.
        const Value* vals = values(name, *inner);
        if (!vals)
            return false;
        if (name == u"shortcut") {
            ShortcutKey key;
            const Value* k = member(*vals, "_0");
            if (!k || !decodeShortcut(*k, key))
                return false;
            out = KeyAction(key);
        } else if (name == u"rura") {
            QString raw;
            if (!stringMember(*vals, "_0", raw))
                return false;
            const auto action = RuraAction::fromRawValue(raw);
            if (!action)
                return fail(QStringLiteral("Unknown raw value \"%1\" of RuraAction.").arg(raw));
            out = KeyAction(*action);
        } else if (name == u"macro") {
            MacroAction macro;
            const Value* m = member(*vals, "_0");
            if (!m || !decodeMacro(*m, macro))
                return false;
            out = KeyAction(macro);
        } else if (name == u"link") {
            LinkAction link;
            const Value* l = member(*vals, "_0");
            if (!l || !decodeLink(*l, link))
                return false;
            out = KeyAction(link);
        } else {
            return fail(QStringLiteral("Unknown case \"%1\" of KeyAction.").arg(name));
        }
        // One pop for the case name; the nested decoders pop their own entries.
        m_errorPath.removeLast();
        return true;
    }

    bool decodeDocument(const Value& root, KeyBindings& out)
    {
        if (!expectObject(root, QStringLiteral("The bindings document")))
            return false;
        for (qsizetype i = 0; i < root.names.size(); ++i) {
            const QString& name = root.names[i];
            // Reset rather than appended, so every position starts from a path holding only its
            // own name.
            m_errorPath = {name};
            const auto pos = position(name);
            if (!pos)
                return fail(QStringLiteral("Member name \"%1\" is not an integer position.").arg(name));
            // Spellings that read to the same number, such as "1" and "01", collide here as a
            // repeated position.
            if (out.contains(*pos))
                return fail(QStringLiteral("Position %1 appears more than once.").arg(*pos));
            KeyAction action;
            if (!decodeAction(root.values[size_t(i)], action))
                return false;
            out.insert(*pos, action);
        }
        m_errorPath.clear();
        return true;
    }

    QString m_error;
    QStringList m_errorPath;
};

} // namespace

QByteArray encodeBindings(const KeyBindings& bindings)
{
    QByteArray out;
    out.append('{');
    bool first = true;
    // QMap iterates in ascending key order, so positions come out sorted; a negative position is
    // written with its '-' sign, which position reads back.
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        out.append('"');
        out.append(QByteArray::number(it.key()));
        out.append("\":");
        encodeAction(out, it.value());
    }
    out.append('}');
    return out;
}

BindingsDecodeResult decodeBindings(QByteArrayView data)
{
    // A fresh Decoder per call, so error text and path never carry over from one document to the
    // next.
    return Decoder().run(data);
}
