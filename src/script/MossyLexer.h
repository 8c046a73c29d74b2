// The Mossy lexer: turns preprocessed source text into tokens for the
// parser, one at a time, with the line each token began on. Failures and
// the current function's name (for __FUNC__) come from the LexerHost that
// drives it; the compiler is the usual host.
#pragma once

#include "core/GGRef.h"
#include "core/GGString.h"
#include "script/MossyTokens.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Mossy {

// What the lexer needs from whoever drives it.
class LexerHost {
  public:
    // Reports a failure at the line of the token being read. The compiler
    // unwinds from here; a host that returns gets end of input from every
    // later call of nextToken.
    virtual void lexerError(int line, const char* message) = 0;
    // The function whose body is being read, named by __FUNC__.
    virtual GGString* currentFunctionName() = 0;

  protected:
    ~LexerHost() = default;
};

// A host for reading tokens without a compiler (the mossy tool, tests): it
// keeps the first failure, and __FUNC__ names the root function.
class RecordingLexerHost final : public LexerHost {
  public:
    void lexerError(int line, const char* message) override;
    GGString* currentFunctionName() override;

    bool failed() const { return m_failed; }
    int errorLine() const { return m_errorLine; }
    const std::string& errorMessage() const { return m_errorMessage; }

  private:
    bool m_failed = false;
    int m_errorLine = 0;
    std::string m_errorMessage;
    GGRef<GGString> m_rootName;
};

// The value of the last literal or identifier token.
struct TokenValue {
    int32_t integer = 0;
    float number = 0;
    // Made only when the lexer makes string objects.
    GGRef<GGString> string;
    // The text of an identifier or string; it views the source text when
    // sourceText is set, otherwise the lexer's own buffer, which the next
    // token reuses.
    std::string_view text;
    bool sourceText = false;
};

// Whether identifiers and strings also come as string objects. The compiler
// copies each text once into its tree and needs no object; tools and tests
// that print tokens use the objects.
enum class TokenStrings { Objects, TextOnly };

class Lexer {
  public:
    explicit Lexer(LexerHost& host, TokenStrings strings = TokenStrings::Objects)
        : m_host(host), m_strings(strings)
    {
    }

    // Starts reading text (which ends at its end or at a NUL byte) from the
    // first byte, counting lines from startLine.
    void reset(std::string_view text, GGString* fileName, int startLine);

    // The next token code; the value of literals and identifiers is in
    // value(). The text always ends with one TK_EOL before end of input (0).
    int32_t nextToken();

    const TokenValue& value() const { return m_value; }
    // The line current when the last token's scan began, before blanks,
    // comments and repeated line feeds were skipped.
    int tokenLine() const { return m_tokenLine; }
    GGString* fileName() const { return m_fileName.get(); }

  private:
    int32_t scan();
    int32_t scanOperator();
    int32_t readNumber();
    int32_t readHexNumber();
    int32_t readOctalNumber();
    int32_t readDecimalNumber();
    int32_t readIdentifier();
    int32_t readQuoted(int quote);
    int32_t readVerbatimString();
    bool readEscape();
    bool skipBlockComment();

    int byteAt(size_t index) const;
    int peek() const { return byteAt(m_position + 1); }
    void advance();
    int32_t fail(const char* message);
    void setStringValue(std::string_view text, bool sourceText);

    LexerHost& m_host;
    TokenStrings m_strings;
    std::string_view m_text;
    GGRef<GGString> m_fileName;
    // Index of the current byte; m_current is that byte sign-extended, 0
    // once the text has ended.
    size_t m_position = 0;
    int m_current = 0;
    int m_previous = 0;
    int m_line = 1;
    int m_tokenLine = 1;
    bool m_endOfLineSent = false;
    bool m_failed = false;
    std::string m_buffer;
    TokenValue m_value;
};

} // namespace Mossy
