// Tokenizer of the value text format. A raw line break ends a quoted string
// (a file with an unclosed quote then fails on its next line rather than
// swallowing the rest of the file).
#include "core/GGJsonTokenizer.h"

#include <algorithm>
#include <cstring>

namespace {

bool isPunctuation(char c) { return std::strchr("[]{}()=,:", c) != nullptr && c != 0; }

bool endsWord(char c)
{
    switch (c) {
    case '[': case ']': case '{': case '}': case '(': case ')': case '=': case ':': case ',':
    case ' ': case '\t': case '\n': case '\r': case '"': case '\'':
        return true;
    default:
        return false;
    }
}

} // namespace

GGJsonTokenizer::GGJsonTokenizer(std::string_view input) : m_input(input) {}

void GGJsonTokenizer::countLineBreak(size_t at)
{
    const char c = m_input[at];
    if (c == '\n' || (c == '\r' && (at + 1 >= m_input.size() || m_input[at + 1] != '\n')))
        ++m_line;
}

void GGJsonTokenizer::skipBlanksAndComments()
{
    while (m_position < m_input.size()) {
        const char c = m_input[m_position];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            countLineBreak(m_position);
            ++m_position;
            continue;
        }
        const bool comment =
            c == ';' || (c == '/' && m_position + 1 < m_input.size() && m_input[m_position + 1] == '/');
        if (!comment)
            return;
        while (m_position < m_input.size() && m_input[m_position] != '\n' && m_input[m_position] != '\r')
            ++m_position;
    }
}

void GGJsonTokenizer::readQuoted(char quote, std::vector<char>& buffer, size_t capacity, bool* closedByQuote)
{
    *closedByQuote = false;
    const auto put = [&](char c) {
        if (buffer.size() + 1 < capacity)
            buffer.push_back(c);
    };
    while (m_position < m_input.size()) {
        const char c = m_input[m_position];
        if (c == quote) {
            ++m_position;
            *closedByQuote = true;
            return;
        }
        if (c == '\n' || c == '\r')
            return;
        ++m_position;
        if (c != '\\') {
            put(c);
            continue;
        }
        if (m_position >= m_input.size())
            return;
        const char escaped = m_input[m_position];
        if (escaped == '\n' || escaped == '\r')
            return;
        ++m_position;
        put(escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped);
    }
}

GGToken GGJsonTokenizer::readToken(std::vector<char>& buffer, size_t capacity, bool* closedByQuote)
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
        const size_t start = m_position;
        size_t end = start;
        while (end < m_input.size() && m_input[end] != c && m_input[end] != '\\' && m_input[end] != '\n' &&
               m_input[end] != '\r')
            ++end;
        if (end < m_input.size() && m_input[end] == c && end - start < capacity) {
            m_position = end + 1;
            *closedByQuote = true;
            return {GGTokenType::Quoted, m_input.substr(start, end - start)};
        }
        buffer.clear();
        readQuoted(c, buffer, capacity, closedByQuote);
        return {GGTokenType::Quoted, {buffer.data(), buffer.size()}};
    }
    const size_t start = m_position;
    while (m_position < m_input.size() && !endsWord(m_input[m_position]))
        ++m_position;
    const size_t length = std::min(m_position - start, capacity - 1);
    return {GGTokenType::Word, m_input.substr(start, length)};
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
    GGToken token = readToken(m_buffer, kTokenBufferSize, &closedByQuote);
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
        GGToken part = readToken(m_appendBuffer, kAppendBufferSize, &closedByQuote);
        if (part.type != GGTokenType::Quoted)
            closedByQuote = false;
        const size_t room = kTokenBufferSize - 1 - m_buffer.size();
        m_buffer.insert(m_buffer.end(), part.text.begin(), part.text.begin() + std::min(room, part.text.size()));
        token.text = {m_buffer.data(), m_buffer.size()};
    }
    return token;
}
