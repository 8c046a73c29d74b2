// The per-thread table of interned strings. Entries are never removed, so
// the views used as keys (into each string's own text) stay valid.
#include "core/GGString.h"

#include <string_view>
#include <unordered_map>

namespace {

using ConstantTable = std::unordered_map<std::string_view, GGString*>;

// A plain pointer: the table and its strings live as long as the thread.
thread_local ConstantTable* t_constants = nullptr;

} // namespace

void ensureConstantStrings()
{
    if (!t_constants)
        t_constants = new ConstantTable(1024);
}

GGString* constantString(std::string_view text)
{
    ensureConstantStrings();
    // Like every string, the text ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    auto found = t_constants->find(text);
    if (found != t_constants->end())
        return found->second;
    GGString* string = GGString::make(text);
    t_constants->emplace(string->view(), string);
    return string;
}

GGString* constantString(const char* text) { return constantString(std::string_view(text ? text : "")); }
