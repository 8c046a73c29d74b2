// Tokenizer of the value text format. A raw line break ends a quoted string
// (a file with an unclosed quote then fails on its next line rather than
// swallowing the rest of the file).
#include "core/GGJsonTokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Character classes, looked up once per byte instead of comparing against
// lists: the tokenizer visits every byte of every data file.
enum CharClass : uint8_t {
    kOther = 0,
    kBlank = 1,       // skipped between tokens
    kPunctuation = 2, // a token by itself
    kQuote = 4,       // opens a quoted string
};

constexpr std::array<uint8_t, 256> makeClasses()
{
    std::array<uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<uint8_t>(c)] = kBlank;
    for (const char c : {'[', ']', '{', '}', '(', ')', '=', ',', ':'})
        classes[static_cast<uint8_t>(c)] = kPunctuation;
    for (const char c : {'"', '\''})
        classes[static_cast<uint8_t>(c)] = kQuote;
    return classes;
}

constexpr std::array<uint8_t, 256> kClasses = makeClasses();

uint8_t classOf(char c) { return kClasses[static_cast<uint8_t>(c)]; }

bool isPunctuation(char c) { return classOf(c) == kPunctuation; }

// A bare word runs until punctuation, a blank or a quote.
bool endsWord(char c) { return classOf(c) != kOther; }

// Indentation makes long runs of spaces; on x86-64 they are skipped sixteen
// bytes at a time.
const char* skipSpaces(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i spaces = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned others =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, spaces))) & 0xFFFFu;
        if (others)
            return p + __builtin_ctz(others);
        p += 16;
    }
#endif
    while (p < end && *p == ' ')
        ++p;
    return p;
}

} // namespace

GGJsonTokenizer::GGJsonTokenizer(std::string_view input) : m_input(input) {}

void GGJsonTokenizer::skipBlanksAndComments()
{
    // Runs over every blank of every data file: walk a local pointer and
    // write the position and line back once.
    const char* const begin = m_input.data();
    const char* const end = begin + m_input.size();
    const char* p = begin + m_position;
    int line = m_line;
    while (p < end) {
        if (*p == ' ') {
            p = skipSpaces(p, end);
            continue;
        }
        const char c = *p;
        if (classOf(c) == kBlank) {
            if (c == '\n' || (c == '\r' && (p + 1 == end || p[1] != '\n')))
                ++line;
            ++p;
            continue;
        }
        const bool comment = c == ';' || (c == '/' && p + 1 < end && p[1] == '/');
        if (!comment)
            break;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
    }
    m_position = static_cast<size_t>(p - begin);
    m_line = line;
}

// Plain runs between escapes are copied whole; the buffer keeps its room
// from token to token and only reallocates for a longer one.
void GGJsonTokenizer::readQuoted(char quote, std::vector<char>& buffer, size_t limit, bool* closedByQuote)
{
    *closedByQuote = false;
    const char* const input = m_input.data();
    const size_t size = m_input.size();
    while (m_position < size) {
        const size_t runEnd = endOfPlainRun(m_position, quote);
        const size_t kept = std::min(runEnd - m_position, limit - buffer.size());
        buffer.insert(buffer.end(), input + m_position, input + m_position + kept);
        m_position = runEnd;
        if (m_position >= size)
            return;
        const char c = input[m_position];
        if (c == quote) {
            ++m_position;
            *closedByQuote = true;
            return;
        }
        if (c != '\\')
            return;
        ++m_position;
        if (m_position >= size)
            return;
        const char escaped = input[m_position];
        if (escaped == '\n' || escaped == '\r')
            return;
        ++m_position;
        const char unescaped = escaped == 'n'   ? '\n'
                               : escaped == 'r' ? '\r'
                               : escaped == 't' ? '\t'
                                                : escaped;
        if (buffer.size() < limit)
            buffer.push_back(unescaped);
    }
}

size_t GGJsonTokenizer::endOfPlainRun(size_t from, char quote) const
{
    const size_t size = m_input.size();
    const char* const input = m_input.data();
    while (from < size && input[from] != quote && input[from] != '\\' && input[from] != '\n' &&
           input[from] != '\r')
        ++from;
    return from;
}

GGToken GGJsonTokenizer::readToken(std::vector<char>& buffer, size_t limit, bool* closedByQuote)
{
    *closedByQuote = false;
    skipBlanksAndComments();
    if (m_position >= m_input.size())
        return {};
    const char c = m_input[m_position];
    if (isPunctuation(c)) {
        ++m_position;
        return {GGTokenType::Punctuation, m_input.substr(m_position - 1, 1)};
    }
    if (c == '"' || c == '\'') {
        ++m_position;
        // Text without escapes is served straight from the input.
        const size_t end = endOfPlainRun(m_position, c);
        if (end < m_input.size() && m_input[end] == c && end - m_position <= limit) {
            const std::string_view text = m_input.substr(m_position, end - m_position);
            m_position = end + 1;
            *closedByQuote = true;
            return {GGTokenType::Quoted, text};
        }
        buffer.clear();
        readQuoted(c, buffer, limit, closedByQuote);
        return {GGTokenType::Quoted, {buffer.data(), buffer.size()}};
    }
    const size_t start = m_position;
    const char* const end = m_input.data() + m_input.size();
    const char* p = m_input.data() + m_position;
    while (p < end && !endsWord(*p))
        ++p;
    m_position = static_cast<size_t>(p - m_input.data());
    return {GGTokenType::Word, m_input.substr(start, std::min(m_position - start, limit))};
}

bool GGJsonTokenizer::skipPunctuation(char c)
{
    skipBlanksAndComments();
    if (m_position >= m_input.size() || m_input[m_position] != c)
        return false;
    ++m_position;
    return true;
}

GGToken GGJsonTokenizer::next()
{
    bool closedByQuote = false;
    GGToken token = readToken(m_buffer, std::string_view::npos, &closedByQuote);
    if (token.type != GGTokenType::Quoted)
        return token;
    // "a" + "b" concatenates: each appended part is read on its own (and cut
    // to the append buffer), and the chain goes on while a part closes on a
    // quote followed by another "+".
    bool copied = false;
    while (closedByQuote && m_position < m_input.size() && m_input[m_position] == '+') {
        ++m_position;
        if (!copied) {
            if (token.text.data() != m_buffer.data())
                m_buffer.assign(token.text.begin(), token.text.end());
            copied = true;
        }
        GGToken part = readToken(m_appendBuffer, kAppendBufferSize - 1, &closedByQuote);
        if (part.type != GGTokenType::Quoted)
            closedByQuote = false;
        m_buffer.insert(m_buffer.end(), part.text.begin(), part.text.end());
        token.text = {m_buffer.data(), m_buffer.size()};
    }
    return token;
}
