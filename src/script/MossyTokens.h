// Token codes of the Mossy language and the two fixed tables over them: the
// keywords and the token names that messages and the token listing print.
// Codes below 256 are the character itself; end of input is 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Mossy {

// The grammar uses these numbers, so they are fixed; the gaps (268, 273,
// 298) and the precedence-only codes from 316 are never produced.
enum TokenCode : int32_t {
    TK_EOL = 10,
    TK_IDENTIFIER = 258,
    TK_INTEGER,
    TK_FLOAT,
    TK_STRING_LITERAL,
    TK_DIVEQ,
    TK_EQEQ,
    TK_3WAYSCMP,
    TK_LEQ,
    TK_NEWSLOT,
    TK_SHIFTL,
    TK_USHIFTL,
    TK_GEQ,
    TK_USHIFTR,
    TK_SHIFTR,
    TK_NEQ,
    TK_VARPARAMS,
    TK_LAND,
    TK_LOR,
    TK_DOUBLE_COLON,
    TK_ANDEQ,
    TK_OREQ,
    TK_MULEQ,
    TK_MODEQ,
    TK_MINUSEQ,
    TK_MINUSMINUS,
    TK_PLUSEQ,
    TK_PLUSPLUS,
    TK_CASE,
    TK_DEFAULT,
    TK_TRUE,
    TK_FALSE,
    TK_NULL,
    TK_IF,
    TK_ELSE,
    TK_FUNCTION,
    TK_LOCAL,
    TK_RETURN,
    TK_IN,
    TK_FOREACH,
    TK_FOR,
    TK_INDEX,
    TK_DO,
    TK_WHILE,
    TK_UNTIL,
    TK_CONST,
    TK_DOTDOTDOT,
    TK_DELETE,
    TK_BREAK,
    TK_CONTINUE,
    TK_INCLUDE,
    TK_IMPORT,
    TK_ADDFOLDER,
    TK_PRAGMA,
    TK_SAFEDOT,
    TK_SAFEINDEX,
    TK_GLOBAL,
    TK_RETURN_FUNCTION,
    TK_QUICK_FUNCTION,
    UNARY,
    TK_NOT,
    TK_BNOT,
    TK_UMINUS,
};

// The code of a keyword (case-sensitive), or nothing for any other text.
std::optional<int32_t> keywordCode(std::string_view text);

// The operator name used in messages: a one-character string for codes
// below 256, the table's name ("TK_IF") for the others, or "" for a code
// that has no name.
std::string nameOfToken(int32_t code);

} // namespace Mossy
