// The tokenizer of the value text format: punctuation, bare words and quoted
// strings with escapes and "+" concatenation, skipping blanks and comments.
// Token text lives in the tokenizer's buffer (or, when nothing needed
// rewriting, in the input itself) until the next call. A token is never cut,
// so a stored string of any length reads back whole; only the parts appended
// with "+" keep a bounded length each.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

enum class GGTokenType { End, Punctuation, Word, Quoted };

struct GGToken {
    GGTokenType type = GGTokenType::End;
    std::string_view text;

    bool is(char c) const { return type == GGTokenType::Punctuation && text[0] == c; }
};

class GGJsonTokenizer {
  public:
    // Each part appended with "+" keeps at most this many bytes less one.
    static constexpr size_t kAppendBufferSize = 1024;

    explicit GGJsonTokenizer(std::string_view input);

    GGToken next();
    // Consumes the next token when it is this punctuation character.
    bool skipPunctuation(char c);
    int line() const { return m_line; }

    // A saved position, for looking one token ahead.
    struct Mark {
        size_t position;
        int line;
    };
    Mark mark() const { return {m_position, m_line}; }
    void reset(Mark mark)
    {
        m_position = mark.position;
        m_line = mark.line;
    }

  private:
    // One token without "+" handling, at most LIMIT bytes of it kept; quoted
    // text that needed rewriting goes to the buffer given.
    GGToken readToken(std::vector<char>& buffer, size_t limit, bool* closedByQuote);
    void skipBlanksAndComments();
    void readQuoted(char quote, std::vector<char>& buffer, size_t limit, bool* closedByQuote);
    // Where the text from FROM stops being copyable as is: the closing
    // quote, an escape, a line break or the end of the input.
    size_t endOfPlainRun(size_t from, char quote) const;

    std::string_view m_input;
    size_t m_position = 0;
    int m_line = 1;
    std::vector<char> m_buffer;
    std::vector<char> m_appendBuffer;
};
