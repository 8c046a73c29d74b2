// The source preprocessor. One pass over the text, line by line, writing into
// a growable scratch buffer; macro expansion works on short std::strings whose
// lengths are held to the fixed limits below, and nested expansion is cut off
// at a fixed depth so a macro that names itself ends in an error.
#include "core/GGPreprocessor.h"

#include "core/GGLog.h"
#include "core/GGScratchBuffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxNameLength = 999;
constexpr size_t kMaxNumberDigits = 999;
constexpr size_t kMaxBodyLength = 9999;
constexpr size_t kMaxArgumentLength = 9999;
constexpr size_t kMaxArguments = 25;
constexpr size_t kMaxExpansionLength = 9999;
// Macros being expanded inside one another at once (bodies rescanned and
// calls inside arguments alike). Real scripts nest a handful; the limit is
// what stops a macro that uses itself.
constexpr int kMaxExpansionDepth = 64;
// Macros expanded for one identifier of the text. Depth alone does not bound
// the work: bodies that each name ten macros of empty bodies stay short while
// the number of expansions grows tenfold per level.
constexpr int kMaxExpansionsPerUse = 10000;
constexpr size_t kDefaultOutputSize = 2048;
constexpr size_t kOutputHeadroom = 512;
constexpr size_t kMaxOutputSize = size_t{1} << 30;

enum class PreprocessorError : int {
    LongName = 154,
    LongNumber = 167,
    LongBody = 181,
    EndInsideArguments = 203,
    MissingArgument = 318,
    BadDollar = 327,
    UnclosedCall = 337,
    CallWithoutArguments = 341,
    DefineWithoutName = 468,
    ElseOutsideSection = 496,
    EndifOutsideSection = 510,
};

enum class Directive { Define, If, IfNot, Else, Endif, Other };

struct DirectiveName {
    std::string_view name;
    Directive directive;
};

constexpr DirectiveName kDirectives[] = {
    {"define", Directive::Define}, {"macro", Directive::Define}, {"ifdef", Directive::If},
    {"if", Directive::If},         {"ifndef", Directive::IfNot}, {"else", Directive::Else},
    {"endif", Directive::Endif},
};

// Where a cursor reads: line feeds of the text itself count as lines for the
// error messages, those inside an expansion do not.
enum class Source { Text, Expansion };

enum class Growth { Needed, AheadOfNeed };

// std::less<> lets lookups use a string_view; std::string orders its bytes as
// unsigned char, the order macro dumps list names in.
std::map<std::string, GGRef<GGMacro>, std::less<>> g_macros;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool startsIdentifier(char c) { return isLetter(c) || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool endsLine(char c) { return c == '\n' || c == '\0'; }
bool startsComment(const char* p) { return p[0] == '/' && p[1] == '/'; }

void skipBlanks(const char*& p)
{
    while (isBlank(*p))
        ++p;
}

Directive directiveNamed(std::string_view name)
{
    const auto* found = std::find_if(std::begin(kDirectives), std::end(kDirectives),
                                     [name](const DirectiveName& entry) { return entry.name == name; });
    return found == std::end(kDirectives) ? Directive::Other : found->directive;
}

// A quoted argument placed inside a string of the body loses its own quotes.
void appendArgument(std::string& out, const std::string& argument, bool insideQuotes)
{
    if (!insideQuotes || argument.empty() || argument.front() != '"') {
        out += argument;
        return;
    }
    const bool closed = argument.size() > 1 && argument.back() == '"';
    out.append(argument, 1, argument.size() - (closed ? 2 : 1));
}

class Preprocessor {
  public:
    Preprocessor(const char* text, char* buffer, size_t size, const char* fileName)
        : m_p(text), m_fileName(fileName ? fileName : "file"), m_buffer(buffer), m_size(size)
    {
    }

    const char* run()
    {
        if (!makeRoom(0))
            return nullptr;
        while (!m_failed && *m_p)
            processLine();
        if (m_failed)
            return nullptr;
        m_buffer[m_length] = '\0';
        return m_buffer;
    }

  private:
    void fail(PreprocessorError code)
    {
        if (m_failed)
            return;
        m_failed = true;
        logError("Internal Preprocessor error: %d (%s:%d)", static_cast<int>(code), m_fileName, m_line);
    }

    // Limits of our own that have no numbered error.
    void failWith(const char* reason)
    {
        if (m_failed)
            return;
        m_failed = true;
        logError("%s (%s:%d)", reason, m_fileName, m_line);
    }

    bool makeRoom(size_t count)
    {
        if (m_failed)
            return false;
        const size_t needed = m_length + count + 1;
        if (m_buffer && needed <= m_size)
            return true;
        return grow(std::max(m_size * 2, needed), Growth::Needed);
    }

    bool grow(size_t size, Growth growth)
    {
        char* grown =
            size <= kMaxOutputSize ? growScratchBuffer(m_buffer, static_cast<int64_t>(size)) : nullptr;
        if (!grown) {
            if (growth == Growth::Needed) {
                m_failed = true;
                logError("Output buffer is too small");
            }
            return false;
        }
        m_buffer = grown;
        m_size = size;
        return true;
    }

    void write(std::string_view bytes)
    {
        if (!makeRoom(bytes.size()))
            return;
        std::memcpy(m_buffer + m_length, bytes.data(), bytes.size());
        m_length += bytes.size();
    }

    void write(char c) { write(std::string_view(&c, 1)); }

    void countLine(Source source)
    {
        if (source == Source::Text)
            ++m_line;
    }

    // Reads a run of letters, digits and "_"; the view points into the text.
    std::string_view readName(const char*& p)
    {
        const char* start = p;
        while (isNameCharacter(*p))
            ++p;
        const std::string_view name(start, static_cast<size_t>(p - start));
        if (name.size() > kMaxNameLength)
            fail(PreprocessorError::LongName);
        return name;
    }

    void processLine()
    {
        bool indented = false;
        while (isBlank(*m_p)) {
            indented |= *m_p != '\r';
            ++m_p;
        }
        if (indented)
            write(' ');
        if (*m_p == '#') {
            ++m_p;
            processDirective();
            // A directive yields its line feed even as the text's last line.
            if (*m_p != '\n')
                write('\n');
        } else if (m_skipDepth != 0) {
            while (!endsLine(*m_p))
                ++m_p;
        } else {
            copyLine();
        }
        if (*m_p != '\n')
            return;
        write('\n');
        ++m_p;
        ++m_line;
        // Growing ahead of need keeps most lines from reallocating; a buffer
        // that cannot grow (not from the ring) fails only when it is full.
        if (!m_failed && m_size - m_length < kOutputHeadroom)
            grow(m_size * 2, Growth::AheadOfNeed);
    }

    // Inside a string a backslash and the next character go together, as
    // outside one; strings end at a quote or the line end.
    void copyLine()
    {
        bool insideString = false;
        while (!m_failed && !endsLine(*m_p)) {
            const char c = *m_p;
            if (!insideString && startsComment(m_p)) {
                skipComment();
            } else if (!insideString && startsIdentifier(c)) {
                std::string expansion;
                m_expansions = 0;
                expandIdentifier(m_p, Source::Text, 0, expansion);
                write(std::string_view(expansion).substr(0, expansion.find('\n')));
            } else {
                const bool escaped = c == '\\' && !endsLine(m_p[1]);
                write(std::string_view(m_p, escaped ? 2 : 1));
                m_p += escaped ? 2 : 1;
                insideString ^= c == '"';
            }
        }
    }

    // Up to the line feed; a backslash hides the next character, so a comment
    // that ends in a backslash runs on over the next line.
    void skipComment()
    {
        while (!endsLine(*m_p)) {
            if (*m_p == '\\' && m_p[1] != '\0') {
                if (m_p[1] == '\n')
                    ++m_line;
                ++m_p;
            }
            ++m_p;
        }
    }

    void processDirective()
    {
        const Directive directive = directiveNamed(readName(m_p));
        const bool emitting = m_skipDepth == 0;
        switch (directive) {
        case Directive::Define:
            if (emitting)
                defineMacro();
            break;
        case Directive::If:
        case Directive::IfNot:
            ++m_nesting;
            if (emitting && evaluateCondition() != (directive == Directive::If))
                m_skipDepth = m_nesting;
            break;
        case Directive::Else:
            if (m_nesting == 0)
                fail(PreprocessorError::ElseOutsideSection);
            else if (emitting)
                m_skipDepth = m_nesting;
            else if (m_skipDepth == m_nesting)
                m_skipDepth = 0;
            break;
        case Directive::Endif:
            if (m_nesting == 0) {
                fail(PreprocessorError::EndifOutsideSection);
                break;
            }
            if (m_skipDepth == m_nesting)
                m_skipDepth = 0;
            --m_nesting;
            break;
        case Directive::Other: write('#'); break;
        }
        skipComment();
    }

    void defineMacro()
    {
        skipBlanks(m_p);
        const std::string_view name = readName(m_p);
        if (m_failed)
            return;
        if (name.empty()) {
            fail(PreprocessorError::DefineWithoutName);
            return;
        }
        GGMacroParameters parameters = GGMacroParameters::None;
        if (*m_p == '(') {
            ++m_p;
            skipBlanks(m_p);
            parameters =
                m_p[0] == '$' && m_p[1] == '_' ? GGMacroParameters::Joined : GGMacroParameters::Listed;
            while (!endsLine(*m_p) && *m_p != ')')
                ++m_p;
            if (*m_p == ')')
                ++m_p;
        }
        skipBlanks(m_p);
        std::string body;
        for (; !endsLine(*m_p) && !startsComment(m_p); ++m_p) {
            if (*m_p == '\r')
                continue;
            if (body.size() == kMaxBodyLength) {
                fail(PreprocessorError::LongBody);
                return;
            }
            body += *m_p;
        }
        g_macros.insert_or_assign(std::string(name),
                                  GGRef<GGMacro>::adopt(GGMacro::make(name, body, parameters)));
    }

    // Operands joined by "||" and "&&", strictly left to right. A trailing
    // comment ends the condition, as it ends a macro body, rather than being
    // read as one more (false) operand that would replace the result.
    bool evaluateCondition()
    {
        enum class Join { None, Or, And };
        Join join = Join::None;
        bool result = false;
        skipBlanks(m_p);
        while (!m_failed && !endsLine(*m_p) && !startsComment(m_p)) {
            bool negate = false;
            for (; *m_p == '!'; skipBlanks(m_p)) {
                negate = !negate;
                ++m_p;
            }
            const bool operand = negate != readOperand();
            result = join == Join::Or ? operand || result : join == Join::And ? operand && result : operand;
            skipBlanks(m_p);
            join = Join::None;
            if ((m_p[0] == '|' || m_p[0] == '&') && m_p[1] == m_p[0]) {
                join = m_p[0] == '|' ? Join::Or : Join::And;
                m_p += 2;
                skipBlanks(m_p);
            }
        }
        return result;
    }

    bool readOperand()
    {
        if (isDigit(*m_p)) {
            const char* start = m_p;
            bool nonZero = false;
            for (; isDigit(*m_p); ++m_p)
                nonZero |= *m_p != '0';
            if (static_cast<size_t>(m_p - start) > kMaxNumberDigits)
                fail(PreprocessorError::LongNumber);
            return nonZero;
        }
        const std::string_view name = readName(m_p);
        if (name.empty()) {
            // Not an operand at all; step over it so the line always ends.
            if (!endsLine(*m_p))
                ++m_p;
            return false;
        }
        const auto found = g_macros.find(name);
        if (found == g_macros.end())
            return false;
        const GGString* body = found->second->body();
        return body->view().starts_with('"') || body->intValue() != 0;
    }

    // Appends the expansion of the identifier at p (depth = macros already
    // being expanded around it) and moves p past it and any call arguments.
    void expandIdentifier(const char*& p, Source source, int depth, std::string& out)
    {
        const std::string_view name = readName(p);
        if (m_failed)
            return;
        const auto found = g_macros.find(name);
        if (found == g_macros.end()) {
            out += name;
            return;
        }
        if (depth >= kMaxExpansionDepth) {
            failWith("Macro expansion nested too deeply");
            return;
        }
        if (++m_expansions > kMaxExpansionsPerUse) {
            failWith("Macro expansion too long");
            return;
        }
        const GGRef<GGMacro> macro = found->second;
        const std::string body(macro->body()->view());
        if (macro->parameters() == GGMacroParameters::None) {
            rescan(body, depth, out);
            return;
        }
        skipBlanks(p);
        if (*p != '(') {
            fail(PreprocessorError::CallWithoutArguments);
            return;
        }
        ++p;
        std::vector<std::string> arguments;
        while (!m_failed) {
            for (; isBlank(*p) || *p == '\n'; ++p) {
                if (*p == '\n')
                    countLine(source);
            }
            arguments.emplace_back();
            readArgument(p, source, depth, arguments.back());
            if (m_failed)
                return;
            if (*p == ',' && arguments.size() < kMaxArguments) {
                ++p;
                continue;
            }
            if (*p == ')') {
                ++p;
                break;
            }
            fail(PreprocessorError::UnclosedCall);
        }
        std::string joined;
        if (macro->parameters() == GGMacroParameters::Joined) {
            for (const std::string& argument : arguments) {
                if (&argument != &arguments.front())
                    joined += ',';
                joined += argument;
            }
        }
        std::string substituted;
        substitute(body, arguments, joined, substituted);
        if (!m_failed)
            rescan(substituted, depth, out);
    }

    // Copies one argument up to a "," or ")" outside nested parentheses.
    void readArgument(const char*& p, Source source, int depth, std::string& argument)
    {
        int parentheses = 0;
        while (!m_failed) {
            const char c = *p;
            if (c == '\0') {
                fail(PreprocessorError::EndInsideArguments);
                return;
            }
            if (parentheses == 0 && (c == ',' || c == ')'))
                return;
            if (c == '"') {
                argument += *p++;
                while (!endsLine(*p) && *p != '"') {
                    if (*p == '\\' && !endsLine(p[1]))
                        argument += *p++;
                    argument += *p++;
                }
                if (*p == '"')
                    argument += *p++;
            } else if (startsIdentifier(c)) {
                expandIdentifier(p, source, depth + 1, argument);
            } else {
                parentheses += c == '(' ? 1 : c == ')' ? -1 : 0;
                if (c == '\n')
                    countLine(source);
                argument += *p++;
            }
            if (argument.size() > kMaxArgumentLength)
                failWith("Macro argument too long");
        }
    }

    void substitute(const std::string& body, const std::vector<std::string>& arguments,
                    const std::string& joined, std::string& out)
    {
        bool insideQuotes = false;
        for (size_t i = 0; i < body.size() && !m_failed;) {
            const char c = body[i];
            if (c != '$') {
                insideQuotes ^= c == '"';
                out += c;
                ++i;
            } else if (i + 1 == body.size()) {
                fail(PreprocessorError::BadDollar);
                ++i;
            } else if (const char next = body[i + 1]; next == '_' || (next >= 'a' && next <= 'z')) {
                const size_t index = static_cast<size_t>(next - 'a');
                if (next == '_')
                    appendArgument(out, joined, insideQuotes);
                else if (index < arguments.size())
                    appendArgument(out, arguments[index], insideQuotes);
                else
                    fail(PreprocessorError::MissingArgument);
                i += 2;
            } else if (next == '$') {
                out += '$';
                ++i;
            } else {
                fail(PreprocessorError::BadDollar);
                i += 2;
            }
            if (out.size() > kMaxExpansionLength)
                failWith("Macro expansion too long");
        }
    }

    // Expands the identifiers of an expansion again, outside double quotes.
    void rescan(const std::string& text, int depth, std::string& out)
    {
        std::string result;
        bool insideQuotes = false;
        for (const char* p = text.c_str(); *p && !m_failed;) {
            const char c = *p;
            if (c == '\\' && p[1] != '\0') {
                result.append(p, 2);
                p += 2;
            } else if (!insideQuotes && startsIdentifier(c)) {
                expandIdentifier(p, Source::Expansion, depth + 1, result);
            } else {
                insideQuotes ^= c == '"';
                result += c;
                ++p;
            }
            if (result.size() > kMaxExpansionLength)
                failWith("Macro expansion too long");
        }
        out += result;
    }

    const char* m_p;
    const char* m_fileName;
    int m_line = 1;
    bool m_failed = false;
    int m_nesting = 0;
    int m_skipDepth = 0;
    int m_expansions = 0;
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
};

} // namespace

GGMacro::GGMacro(GGRef<GGString> name, GGRef<GGString> body, GGMacroParameters parameters)
    : m_name(std::move(name)), m_body(std::move(body)), m_parameters(parameters)
{
}

GGMacro* GGMacro::make(std::string_view name, std::string_view body, GGMacroParameters parameters)
{
    GGRef<GGString> bodyString =
        body.empty() ? GGRef<GGString>(emptyString()) : GGRef<GGString>::adopt(GGString::make(body));
    return new GGMacro(GGRef<GGString>::adopt(GGString::make(name)), std::move(bodyString), parameters);
}

const char* preprocess(const char* text, char* buffer, size_t size, const char* fileName)
{
    if (!text)
        return nullptr;
    if (!buffer) {
        buffer = scratchBuffer(kDefaultOutputSize);
        size = buffer ? kDefaultOutputSize : 0;
    }
    return Preprocessor(text, buffer, size, fileName).run();
}

GGMacro* macroNamed(std::string_view name)
{
    const auto found = g_macros.find(name);
    return found == g_macros.end() ? nullptr : found->second.get();
}

void clearMacros() { g_macros.clear(); }
