// GGRegEx over Oniguruma's POSIX-style interface. The prefixed entry points
// are called by name: the header's short aliases are macros that would clash
// with the C library's own regex functions.
#include "core/GGRegEx.h"

#include "core/GGArray.h"
#include "core/GGString.h"

#include <onigposix.h>

#include <vector>

namespace {

// The library's messages are short; longer ones are cut to 199 characters.
constexpr size_t kErrorTextSize = 200;

GGString* errorMessage(int code, const onig_posix_regex_t* compiled)
{
    char text[kErrorTextSize] = {};
    onig_posix_regerror(code, compiled, text, sizeof text);
    return GGString::make(text);
}

} // namespace

struct GGRegEx::Compiled {
    onig_posix_regex_t regex{};
};

GGRegEx::GGRegEx() = default;

GGRegEx* GGRegEx::make(const char* pattern)
{
    GGRegEx* regex = new GGRegEx;
    auto compiled = std::make_unique<Compiled>();
    const int result =
        onig_posix_regcomp(&compiled->regex, pattern ? pattern : "", REG_EXTENDED | REG_NEWLINE);
    if (result != 0)
        regex->m_errorText = GGRef<GGString>::adopt(errorMessage(result, &compiled->regex));
    else
        regex->m_compiled = std::move(compiled);
    return regex;
}

GGRegEx::~GGRegEx()
{
    if (m_compiled)
        onig_posix_regfree(&m_compiled->regex);
}

GGArray* GGRegEx::match(const GGString* subject)
{
    if (m_errorText || !m_compiled || !subject)
        return nullptr;
    const size_t groupCount = m_compiled->regex.re_nsub;
    std::vector<onig_posix_regmatch_t> spans(groupCount + 1);
    const int result = onig_posix_regexec(&m_compiled->regex, subject->text(), spans.size(), spans.data(), 0);
    if (result == REG_NOMATCH)
        return nullptr;
    if (result != 0) {
        m_errorText = GGRef<GGString>::adopt(errorMessage(result, &m_compiled->regex));
        return nullptr;
    }
    GGArray* groups = array();
    for (size_t i = 1; i <= groupCount; ++i) {
        const onig_posix_regmatch_t& span = spans[i];
        if (span.rm_so < 0 || span.rm_eo < span.rm_so)
            continue;
        groups->appendOwned(GGString::make(subject->view().substr(
            static_cast<size_t>(span.rm_so), static_cast<size_t>(span.rm_eo - span.rm_so))));
    }
    return groups;
}
