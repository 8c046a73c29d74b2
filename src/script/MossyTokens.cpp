// The keyword and token-name tables. Both are fixed at build time, so they
// need no setting up before the first compile.
#include "script/MossyTokens.h"

#include <algorithm>
#include <array>

namespace Mossy {

namespace {

struct Keyword {
    std::string_view text;
    int32_t code;
};

// "and", "or" and "not" are spellings of operators, so they map to the
// operator's code ("not" is the character '!').
constexpr Keyword kKeywords[] = {
    {"if", TK_IF},
    {"else", TK_ELSE},
    {"function", TK_FUNCTION},
    {"script", TK_FUNCTION},
    {"return", TK_RETURN},
    {"local", TK_LOCAL},
    {"case", TK_CASE},
    {"default", TK_DEFAULT},
    {"in", TK_IN},
    {"true", TK_TRUE},
    {"false", TK_FALSE},
    {"null", TK_NULL},
    {"for", TK_FOR},
    {"foreach", TK_FOREACH},
    {"do", TK_DO},
    {"while", TK_WHILE},
    {"until", TK_UNTIL},
    {"const", TK_CONST},
    {"delete", TK_DELETE},
    {"break", TK_BREAK},
    {"continue", TK_CONTINUE},
    {"include", TK_INCLUDE},
    {"import", TK_IMPORT},
    {"addfolder", TK_ADDFOLDER},
    {"PRAGMA", TK_PRAGMA},
    {"global", TK_GLOBAL},
    {"and", TK_LAND},
    {"or", TK_LOR},
    {"not", '!'},
};

// For each first byte, one bit per length of the keywords that start with
// it: every identifier comes through keywordCode, and one look-up rules out
// nearly all of them before any text is compared.
constexpr auto kKeywordShapes = [] {
    std::array<uint32_t, 128> shapes{};
    for (const Keyword& keyword : kKeywords)
        shapes[static_cast<size_t>(keyword.text.front())] |= 1u << keyword.text.size();
    return shapes;
}();

// Indexed by code - TK_IDENTIFIER: the names run without gaps to TK_UMINUS.
constexpr std::string_view kTokenNames[] = {
    "TK_IDENTIFIER",
    "TK_INTEGER",
    "TK_FLOAT",
    "TK_STRING_LITERAL",
    "TK_DIVEQ",
    "TK_EQEQ",
    "TK_3WAYSCMP",
    "TK_LEQ",
    "TK_NEWSLOT",
    "TK_SHIFTL",
    "TK_USHIFTL",
    "TK_GEQ",
    "TK_USHIFTR",
    "TK_SHIFTR",
    "TK_NEQ",
    "TK_VARPARAMS",
    "TK_LAND",
    "TK_LOR",
    "TK_DOUBLE_COLON",
    "TK_ANDEQ",
    "TK_OREQ",
    "TK_MULEQ",
    "TK_MODEQ",
    "TK_MINUSEQ",
    "TK_MINUSMINUS",
    "TK_PLUSEQ",
    "TK_PLUSPLUS",
    "TK_CASE",
    "TK_DEFAULT",
    "TK_TRUE",
    "TK_FALSE",
    "TK_NULL",
    "TK_IF",
    "TK_ELSE",
    "TK_FUNCTION",
    "TK_LOCAL",
    "TK_RETURN",
    "TK_IN",
    "TK_FOREACH",
    "TK_FOR",
    "TK_INDEX",
    "TK_DO",
    "TK_WHILE",
    "TK_UNTIL",
    "TK_CONST",
    "TK_DOTDOTDOT",
    "TK_DELETE",
    "TK_BREAK",
    "TK_CONTINUE",
    "TK_INCLUDE",
    "TK_IMPORT",
    "TK_ADDFOLDER",
    "TK_PRAGMA",
    "TK_SAFEDOT",
    "TK_SAFEINDEX",
    "TK_GLOBAL",
    "TK_RETURN_FUNCTION",
    "TK_QUICK_FUNCTION",
    "UNARY",
    "TK_NOT",
    "TK_BNOT",
    "TK_UMINUS",
};
static_assert(std::size(kTokenNames) == TK_UMINUS - TK_IDENTIFIER + 1);

} // namespace

std::optional<int32_t> keywordCode(std::string_view text)
{
    const auto first = text.empty() ? 128u : static_cast<unsigned char>(text.front());
    if (first >= kKeywordShapes.size() || text.size() >= 32 || !(kKeywordShapes[first] & (1u << text.size())))
        return std::nullopt;
    const auto found = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                    [&](const Keyword& keyword) { return keyword.text == text; });
    if (found == std::end(kKeywords))
        return std::nullopt;
    return found->code;
}

std::string nameOfToken(int32_t code)
{
    if (code < 256)
        return std::string(1, static_cast<char>(code));
    if (code >= TK_IDENTIFIER && code <= TK_UMINUS)
        return std::string(kTokenNames[code - TK_IDENTIFIER]);
    return {};
}

} // namespace Mossy
