// The Mossy lexer. Text is read byte by byte as signed characters, so bytes
// above 127 come out as negative codes, which the parser takes as the end of
// input. Every failure goes to the host, and the lexer then stays at the end.
#include "script/MossyLexer.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace Mossy {

namespace {

struct Operator {
    std::string_view text;
    int32_t code;
};

// Longest first, so that "<=>" wins over "<=" and ">>>" over ">>". ".." is
// exactly two dots: a third is a "." token of its own.
constexpr Operator kOperators[] = {
    {"<=>", TK_3WAYSCMP}, {">>>", TK_USHIFTR}, {"/=", TK_DIVEQ},     {"==", TK_EQEQ},
    {"!=", TK_NEQ},       {"%=", TK_MODEQ},    {"*=", TK_MULEQ},     {"::", TK_DOUBLE_COLON},
    {"&=", TK_ANDEQ},     {"&&", TK_LAND},     {"|=", TK_OREQ},      {"||", TK_LOR},
    {"+=", TK_PLUSEQ},    {"++", TK_PLUSPLUS}, {"-=", TK_MINUSEQ},   {"--", TK_MINUSMINUS},
    {"..", TK_DOTDOTDOT}, {"<-", TK_NEWSLOT},  {"<<", TK_SHIFTL},    {"<=", TK_LEQ},
    {">=", TK_GEQ},       {">>", TK_SHIFTR},   {"?[", TK_SAFEINDEX}, {"?.", TK_SAFEDOT},
};

// The operators each byte starts, as indices into kOperators in table order
// (so still longest first), ending at the first kNoOperator. Most
// punctuation ("(", ",", "}") starts none and needs no search at all, and
// "." or "=" are compared with their own two or three candidates only.
constexpr size_t kMostOperatorsPerStart = 4;
constexpr uint8_t kNoOperator = 0xFF;
constexpr auto kOperatorsByStart = [] {
    std::array<std::array<uint8_t, kMostOperatorsPerStart + 1>, 128> starts{};
    for (auto& candidates : starts)
        candidates.fill(kNoOperator);
    for (size_t i = 0; i < std::size(kOperators); ++i) {
        auto& candidates = starts[static_cast<size_t>(kOperators[i].text.front())];
        size_t free = 0;
        while (candidates[free] != kNoOperator)
            ++free;
        candidates[free] = static_cast<uint8_t>(i);
    }
    return starts;
}();

// Letters, digits and "_".
constexpr auto kIdentifierBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[static_cast<size_t>(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return bytes;
}();

struct Escape {
    char letter;
    char byte;
};

constexpr Escape kEscapes[] = {
    {'"', '"'},  {'\'', '\''}, {'\\', '\\'}, {'0', '\0'}, {'a', '\a'}, {'b', '\b'},
    {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'}, {'v', '\v'},
};

enum class SpecialName { Line, File, Function, Location, CompileTime };

struct SpecialNameEntry {
    std::string_view text;
    SpecialName name;
};

constexpr SpecialNameEntry kSpecialNames[] = {
    {"__LINE__", SpecialName::Line},
    {"__FILE__", SpecialName::File},
    {"__FUNC__", SpecialName::Function},
    {"__LOC__", SpecialName::Location},
    {"__COMPILETIME__", SpecialName::CompileTime},
};

constexpr int kMaxHexDigits = 8;
constexpr int kMaxEscapeDigits = 4;

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isControl(int c) { return (c > 0 && c < ' ') || c == 127; }

// The digit's value, or -1 for a byte that is no hexadecimal digit.
int hexDigitValue(int c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A literal too large for a float reads as infinity, as the hardware
// conversion gives, rather than as an out-of-range conversion.
float toFloat(double value)
{
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

void RecordingLexerHost::lexerError(int line, const char* message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_errorLine = line;
    m_errorMessage = message;
}

GGString* RecordingLexerHost::currentFunctionName()
{
    if (!m_rootName)
        m_rootName = GGRef<GGString>::adopt(GGString::make("$root$"));
    return m_rootName.get();
}

void Lexer::reset(std::string_view text, GGString* fileName, int startLine)
{
    m_text = text;
    m_fileName = GGRef<GGString>::retain(fileName);
    m_position = 0;
    m_line = startLine;
    m_tokenLine = startLine;
    m_previous = 0;
    m_current = byteAt(0);
    m_endOfLineSent = false;
    m_failed = false;
    m_value = {};
}

int32_t Lexer::nextToken()
{
    if (m_failed)
        return 0;
    const int32_t token = scan();
    return m_failed ? 0 : token;
}

int Lexer::byteAt(size_t index) const
{
    return index < m_text.size() ? static_cast<signed char>(m_text[index]) : 0;
}

void Lexer::advance()
{
    m_previous = m_current;
    if (m_current != 0)
        ++m_position;
    m_current = byteAt(m_position);
}

int32_t Lexer::fail(const char* message)
{
    // Set first: the compiler's host does not return.
    if (!m_failed) {
        m_failed = true;
        m_host.lexerError(m_tokenLine, message);
    }
    return 0;
}

void Lexer::setStringValue(std::string_view text, bool sourceText)
{
    m_value.text = text;
    m_value.sourceText = sourceText;
    if (m_strings == TokenStrings::Objects)
        m_value.string =
            text.empty() ? GGRef<GGString>(emptyString()) : GGRef<GGString>::adopt(GGString::make(text));
}

int32_t Lexer::scan()
{
    // The line is taken before anything is skipped, so a token after blank
    // lines or a multi-line comment carries the line where the skipping began.
    m_tokenLine = m_line;
    for (;;) {
        switch (m_current) {
        case 0:
            if (m_endOfLineSent)
                return 0;
            // One line end at the very end lets a last statement without a
            // line feed (an import, say) finish.
            m_endOfLineSent = true;
            return TK_EOL;
        case '\t':
        case '\r':
        case ' ': advance(); continue;
        case '\n': {
            const bool repeated = m_previous == '\n';
            ++m_line;
            advance();
            if (repeated)
                continue;
            return TK_EOL;
        }
        case '/':
            if (peek() == '*') {
                advance();
                advance();
                if (!skipBlockComment())
                    return 0;
                continue;
            }
            if (peek() == '/') {
                while (m_current != '\n' && m_current != 0)
                    advance();
                continue;
            }
            return scanOperator();
        case '"':
        case '\'': return readQuoted(m_current);
        case '@':
            advance();
            if (m_current == '{') {
                advance();
                return TK_QUICK_FUNCTION;
            }
            // The "(" stays for the parser: "@(" is a function's parameter list.
            if (m_current == '(')
                return TK_FUNCTION;
            if (m_current == '"')
                return readVerbatimString();
            return TK_RETURN_FUNCTION;
        default:
            if (isControl(m_current))
                return fail("unexpected character(control)");
            if (isDigit(m_current))
                return readNumber();
            if (isLetter(m_current) || m_current == '_')
                return readIdentifier();
            return scanOperator();
        }
    }
}

int32_t Lexer::scanOperator()
{
    if (m_current > 0 && m_current < 128) {
        const std::string_view rest = m_text.substr(m_position);
        for (const uint8_t candidate : kOperatorsByStart[static_cast<size_t>(m_current)]) {
            if (candidate == kNoOperator)
                break;
            // The first byte matched already; the rest is a byte or two.
            const Operator& op = kOperators[candidate];
            bool matches = rest.size() >= op.text.size();
            for (size_t i = 1; matches && i < op.text.size(); ++i)
                matches = rest[i] == op.text[i];
            if (matches) {
                for (size_t i = 0; i < op.text.size(); ++i)
                    advance();
                return op.code;
            }
        }
    }
    const int32_t code = m_current;
    advance();
    return code;
}

bool Lexer::skipBlockComment()
{
    for (;;) {
        if (m_current == 0) {
            fail("missing \"*/\" in comment");
            return false;
        }
        if (m_current == '*' && peek() == '/') {
            advance();
            advance();
            return true;
        }
        if (m_current == '\n')
            ++m_line;
        advance();
    }
}

int32_t Lexer::readNumber()
{
    if (m_current == '0' && (peek() == 'x' || peek() == 'X'))
        return readHexNumber();
    if (m_current == '0' && peek() >= '0' && peek() <= '7')
        return readOctalNumber();
    return readDecimalNumber();
}

// Accumulated in 32 bits, so eight F digits read as -1.
int32_t Lexer::readHexNumber()
{
    advance();
    advance();
    uint32_t value = 0;
    int digits = 0;
    for (int digit = hexDigitValue(m_current); digit >= 0; digit = hexDigitValue(m_current)) {
        if (++digits > kMaxHexDigits)
            return fail("too many digits for an Hex number");
        value = value * 16 + static_cast<uint32_t>(digit);
        advance();
    }
    m_value.integer = static_cast<int32_t>(value);
    return TK_INTEGER;
}

int32_t Lexer::readOctalNumber()
{
    advance();
    uint32_t value = 0;
    while (m_current >= '0' && m_current <= '7') {
        value = value * 8 + static_cast<uint32_t>(m_current - '0');
        advance();
    }
    if (m_current == '8' || m_current == '9')
        return fail("invalid octal number");
    m_value.integer = static_cast<int32_t>(value);
    return TK_INTEGER;
}

// Digits and dots; a dot followed by another dot ends the number, so 1..5
// is a range. With a dot the text is a float (converted up to a second dot);
// without one the value wraps in 32 bits.
int32_t Lexer::readDecimalNumber()
{
    m_buffer.clear();
    bool hasDot = false;
    while (isDigit(m_current) || (m_current == '.' && peek() != '.')) {
        hasDot = hasDot || m_current == '.';
        m_buffer += static_cast<char>(m_current);
        advance();
    }
    if (hasDot) {
        m_value.number = toFloat(std::strtod(m_buffer.c_str(), nullptr));
        return TK_FLOAT;
    }
    uint32_t value = 0;
    for (const char digit : m_buffer)
        value = value * 10 + static_cast<uint32_t>(digit - '0');
    m_value.integer = static_cast<int32_t>(value);
    return TK_INTEGER;
}

// The name is a slice of the source: it is scanned in place rather than
// copied byte by byte, since nearly every token is a name.
int32_t Lexer::readIdentifier()
{
    const size_t start = m_position;
    size_t end = start;
    while (end < m_text.size() && kIdentifierBytes[static_cast<unsigned char>(m_text[end])])
        ++end;
    m_previous = static_cast<signed char>(m_text[end - 1]);
    m_position = end;
    m_current = byteAt(end);
    const std::string_view name = m_text.substr(start, end - start);
    if (const std::optional<int32_t> keyword = keywordCode(name))
        return *keyword;
    if (name.starts_with("__")) {
        for (const SpecialNameEntry& entry : kSpecialNames) {
            if (entry.text != name)
                continue;
            GGString* text = nullptr;
            switch (entry.name) {
            case SpecialName::Line: text = stringWithFormat("%d", m_tokenLine); break;
            case SpecialName::File: text = stringWithFormat("%@", m_fileName.get()); break;
            case SpecialName::Function:
                text = stringWithFormat("%@:%d", m_host.currentFunctionName(), m_tokenLine);
                break;
            case SpecialName::Location:
                text = stringWithFormat("%@:%d", m_fileName.get(), m_tokenLine);
                break;
            case SpecialName::CompileTime:
                text = stringWithFormat("%d", static_cast<int>(std::time(nullptr)));
                break;
            }
            m_value.string = GGRef<GGString>::retain(text);
            m_value.text = text->view();
            m_value.sourceText = false;
            return TK_STRING_LITERAL;
        }
    }
    setStringValue(name, true);
    return TK_IDENTIFIER;
}

// A double-quoted string or a single-quoted character constant, whose value
// is its one byte, sign-extended. The text stays a slice of the source until
// an escape makes it differ; only then is it copied into the buffer.
int32_t Lexer::readQuoted(int quote)
{
    advance();
    const size_t start = m_position;
    bool copied = false;
    while (m_current != quote) {
        if (m_current == 0)
            return fail("unfinished string");
        if (m_current == '\n')
            return fail("newline in a constant");
        if (m_current == '\\') {
            if (!copied) {
                m_buffer.assign(m_text.substr(start, m_position - start));
                copied = true;
            }
            if (!readEscape())
                return 0;
            continue;
        }
        if (copied)
            m_buffer += static_cast<char>(m_current);
        advance();
    }
    const std::string_view text =
        copied ? std::string_view(m_buffer) : m_text.substr(start, m_position - start);
    advance();
    if (quote == '"') {
        setStringValue(text, !copied);
        return TK_STRING_LITERAL;
    }
    if (text.empty())
        return fail("empty constant");
    if (text.size() > 1)
        return fail("constant too long");
    m_value.integer = static_cast<signed char>(text[0]);
    return TK_INTEGER;
}

// After a backslash: one byte of a simple escape, "\x" with up to four hex
// digits kept as one byte (the low eight bits), or "\u" with up to four hex
// digits written as UTF-8.
bool Lexer::readEscape()
{
    advance();
    const int letter = m_current;
    for (const Escape& escape : kEscapes) {
        if (escape.letter == letter) {
            m_buffer += escape.byte;
            advance();
            return true;
        }
    }
    if (letter != 'x' && letter != 'u') {
        fail("unrecognised escape char");
        return false;
    }
    advance();
    uint32_t value = 0;
    int digits = 0;
    for (int digit = hexDigitValue(m_current); digit >= 0 && digits < kMaxEscapeDigits;
         digit = hexDigitValue(m_current)) {
        value = value * 16 + static_cast<uint32_t>(digit);
        ++digits;
        advance();
    }
    if (digits == 0) {
        fail("hexadecimal number expected");
        return false;
    }
    if (letter == 'x')
        m_buffer += static_cast<char>(value & 0xFF);
    else
        appendUtf8(m_buffer, value);
    return true;
}

// Opened by @": backslashes are plain, line feeds belong to the text, and a
// doubled quote stands for one quote.
int32_t Lexer::readVerbatimString()
{
    advance();
    m_buffer.clear();
    for (;;) {
        if (m_current == 0)
            return fail("unfinished string");
        if (m_current == '"') {
            advance();
            if (m_current != '"')
                break;
        } else if (m_current == '\n') {
            ++m_line;
        }
        m_buffer += static_cast<char>(m_current);
        advance();
    }
    setStringValue(m_buffer, false);
    return TK_STRING_LITERAL;
}

} // namespace Mossy
