/*
 * Parses JSON from raw bytes in one pass, and writes strings back as JSON literals. parse hands
 * the bytes to a Parser, which checks the whole buffer as UTF-8 and then descends recursively from
 * parseValue into objects, arrays, strings, numbers and literals, all moving one shared read
 * offset. The first failure is kept with its offset, and every step after it returns false up the
 * call chain. quoted goes the other way, producing text that parse accepts again.
 */
#include "core/StrictJson.h"

namespace StrictJson {
namespace {

// Walks the buffer one encoded character at a time: a byte below 0x80 is a whole character, and a
// lead byte fixes the sequence length, its own payload bits and the smallest code point that
// length may carry.
bool isValidUtf8(QByteArrayView data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        // Example: C3 A9 gives length 2 and payload 0x03; the continuation A9 adds 0x29, so code
        // is 0xE9, which is at least 0x80 and passes. C0 80 decodes to 0 and is refused as
        // overlong.
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up starts no
            // sequence.
            return false;
        }
        // The whole sequence must fit before the end, so a truncated last character fails instead
        // of reading past the buffer.
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, encoded surrogates and values above U+10FFFF are not UTF-8.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Holds the input, the read offset and the first error; one instance parses one document through
// run.
class Parser
{
public:
    explicit Parser(QByteArrayView data) : m_data(data) {}

    ParseResult run()
    {
        // Validating everything up front lets parseString convert raw runs with fromUtf8 without
        // further checks.
        if (!isValidUtf8(m_data))
            return {std::nullopt, QStringLiteral("The data is not valid UTF-8.")};
        skipWhiteSpace();
        Value value;
        if (!parseValue(value, 0))
            return {std::nullopt, m_error};
        skipWhiteSpace();
        // A complete value followed by more text, such as "1 2" or "trueX", is refused here.
        if (m_pos != m_data.size()) {
            fail("Unexpected data after the JSON value");
            return {std::nullopt, m_error};
        }
        return {std::move(value), {}};
    }

private:
    bool atEnd() const { return m_pos >= m_data.size(); }
    char peek() const { return atEnd() ? '\0' : m_data[m_pos]; }

    // Only the first message is kept, so the reported offset is where parsing first went wrong,
    // not where the unwinding ended.
    bool fail(const char* what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at offset %2.").arg(QLatin1String(what)).arg(m_pos);
        return false;
    }

    void skipWhiteSpace()
    {
        while (!atEnd()) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    bool literal(const char* word)
    {
        const QByteArrayView w(word);
        // The type was already set by parseValue; a short or misspelt word such as "tru" fails
        // here with the offset at its first letter.
        if (m_data.size() - m_pos < w.size() || m_data.sliced(m_pos, w.size()) != w)
            return fail("Invalid literal");
        m_pos += w.size();
        return true;
    }

    bool parseValue(Value& out, int depth)
    {
        // The top value has depth 0 and each array or object adds one, so a value at depth 65
        // fails: at most 65 arrays or objects can enclose one another.
        if (depth > maximumDepth)
            return fail("Nesting too deep");
        switch (peek()) {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"':
            out.type = Value::Type::string;
            return parseString(out.string);
        case 't':
            out.type = Value::Type::boolean;
            out.boolean = true;
            return literal("true");
        case 'f':
            out.type = Value::Type::boolean;
            out.boolean = false;
            return literal("false");
        case 'n':
            out.type = Value::Type::null;
            return literal("null");
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parseNumber(out);
            return fail(atEnd() ? "Unexpected end of data" : "Unexpected character");
        }
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (peek() >= '0' && peek() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // Follows the JSON number grammar: optional minus, then a lone 0 or a run of digits, then an
    // optional fraction and an optional exponent, each needing at least one digit; "1." and "-"
    // both fail.
    bool parseNumber(Value& out)
    {
        const qsizetype start = m_pos;
        if (peek() == '-')
            ++m_pos;
        // A leading 0 ends the integer part, so "01" reads as 0 and the following 1 is then
        // refused by the caller as unexpected data.
        if (peek() == '0') {
            ++m_pos;
        } else if (!digits()) {
            return fail("Invalid number");
        }
        if (peek() == '.') {
            ++m_pos;
            if (!digits())
                return fail("Invalid number");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!digits())
                return fail("Invalid number");
        }
        out.type = Value::Type::number;
        out.number = m_data.sliced(start, m_pos - start).toByteArray();
        return true;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four hex digits at the offset; on failure the offset is left at the first of
    // them.
    bool hex4(char16_t& unit)
    {
        if (m_data.size() - m_pos < 4)
            return fail("Invalid escape");
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(m_data[m_pos + k]);
            if (d < 0)
                return fail("Invalid escape");
            unit = static_cast<char16_t>((unit << 4) | d);
        }
        m_pos += 4;
        return true;
    }

    bool parseString(QString& out)
    {
        ++m_pos; // opening quote
        // Unescaped bytes are gathered as one run and converted at once; a run ends only at a
        // quote or a backslash, both ASCII, so a multi-byte character is never split.
        qsizetype runStart = m_pos;
        const auto flush = [&] {
            if (m_pos > runStart)
                out.append(QString::fromUtf8(m_data.sliced(runStart, m_pos - runStart)));
        };
        while (true) {
            if (atEnd())
                return fail("Unterminated string");
            const auto c = static_cast<unsigned char>(m_data[m_pos]);
            if (c == '"') {
                flush();
                ++m_pos;
                return true;
            }
            // Raw bytes below 0x20, such as a literal newline, are not allowed inside a string.
            if (c < 0x20)
                return fail("Unescaped control character in string");
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            flush();
            ++m_pos;
            if (atEnd())
                return fail("Unterminated string");
            const char e = m_data[m_pos++];
            switch (e) {
            case '"':
                out.append(QLatin1Char('"'));
                break;
            case '\\':
                out.append(QLatin1Char('\\'));
                break;
            case '/':
                out.append(QLatin1Char('/'));
                break;
            case 'b':
                out.append(QLatin1Char('\b'));
                break;
            case 'f':
                out.append(QLatin1Char('\f'));
                break;
            case 'n':
                out.append(QLatin1Char('\n'));
                break;
            case 'r':
                out.append(QLatin1Char('\r'));
                break;
            case 't':
                out.append(QLatin1Char('\t'));
                break;
            case 'u': {
                char16_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (QChar::isLowSurrogate(unit))
                    return fail("Unpaired surrogate escape");
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    if (m_data.size() - m_pos < 2 || m_data[m_pos] != '\\' || m_data[m_pos + 1] != 'u')
                        return fail("Unpaired surrogate escape");
                    m_pos += 2;
                    if (!hex4(low))
                        return false;
                    if (!QChar::isLowSurrogate(low))
                        return fail("Unpaired surrogate escape");
                    out.append(QChar(unit));
                    out.append(QChar(low));
                } else {
                    out.append(QChar(unit));
                }
                break;
            }
            default:
                // Steps back so the error offset points at the letter after the backslash.
                --m_pos;
                return fail("Invalid escape");
            }
            runStart = m_pos;
        }
    }

    // The loop requires a value after every comma, so a trailing comma as in "[1,]" fails with
    // "Unexpected character".
    bool parseArray(Value& out, int depth)
    {
        out.type = Value::Type::array;
        ++m_pos;
        skipWhiteSpace();
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            Value element;
            skipWhiteSpace();
            if (!parseValue(element, depth + 1))
                return false;
            out.elements.push_back(std::move(element));
            skipWhiteSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return fail("Expected ',' or ']'");
        }
    }

    // Members are appended only once both name and value have parsed, which keeps names and values
    // the same length; repeated names are all kept.
    bool parseObject(Value& out, int depth)
    {
        out.type = Value::Type::object;
        ++m_pos;
        skipWhiteSpace();
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipWhiteSpace();
            // Also catches a trailing comma such as {"a":1,} and a stray comma as in {,}.
            if (peek() != '"')
                return fail("Expected a member name");
            QString name;
            if (!parseString(name))
                return false;
            skipWhiteSpace();
            if (peek() != ':')
                return fail("Expected ':'");
            ++m_pos;
            skipWhiteSpace();
            Value value;
            if (!parseValue(value, depth + 1))
                return false;
            out.names.append(std::move(name));
            out.values.push_back(std::move(value));
            skipWhiteSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return fail("Expected ',' or '}'");
        }
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    QString m_error;
};

} // namespace

ParseResult parse(QByteArrayView data)
{
    return Parser(data).run();
}

QByteArray quoted(const QString& text)
{
    // Replace unpaired surrogates first so the UTF-8 below is exact and parse() accepts it again.
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        // A valid pair is skipped whole; a lone high half (including one at the end) or a lone low
        // half becomes U+FFFD, so a, U+D800, b gives a, U+FFFD, b.
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            clean[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = clean.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    // Only the quote, the backslash and control bytes are escaped; bytes from 0x80 up are copied
    // as they are, so non-ASCII text stays UTF-8, and '/' is left unescaped.
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
    return out;
}

} // namespace StrictJson
