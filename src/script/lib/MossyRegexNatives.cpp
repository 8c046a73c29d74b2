// The regular-expression natives: patterns compiled through Oniguruma's
// POSIX interface (extended syntax, newline-sensitive) and kept in the
// handle table, matched for a yes/no answer, the groups of the first match,
// or group 1 of every match in turn. The prefixed entry points are called by
// name because the C library exports the plain POSIX names as well.
#include "script/MossyVM.h"
#include "script/lib/MossyHandleTable.h"

#include <onigposix.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace Mossy::TextLibrary {

// Shared with the rest of the library (MossyTextLibrary.cpp).
int pushed(bool ok);

namespace {

// The library's messages are cut to 255 characters.
constexpr size_t kErrorTextSize = 256;

using Spans = std::vector<onig_posix_regmatch_t>;

void freePattern(void* object)
{
    auto* pattern = static_cast<onig_posix_regex_t*>(object);
    onig_posix_regfree(pattern);
    delete pattern;
}

int reportLibraryError(Thread& thread, int code, const onig_posix_regex_t* pattern)
{
    char text[kErrorTextSize] = {};
    onig_posix_regerror(code, pattern, text, sizeof text);
    return thread.reportError(kErrorGeneric, "%s", text);
}

// The pattern named by the first argument and the text of the second; false
// when the handle names no compiled pattern or the text is no string.
bool matchArguments(const Thread& thread, onig_posix_regex_t*& pattern, const String*& text)
{
    int32_t handle = 0;
    if (thread.argInt(-2, &handle) != 0)
        return false;
    pattern =
        static_cast<onig_posix_regex_t*>(thread.vm()->handles().find(handle, HandleKind::CompiledRegex));
    text = thread.argStringObject(-1);
    return pattern && text;
}

// One slot for the whole match and one per group, however many groups the
// pattern has; a group that took no part keeps -1.
int search(onig_posix_regex_t* pattern, const char* text, Spans& spans)
{
    spans.assign(pattern->re_nsub + 1, onig_posix_regmatch_t{-1, -1});
    return onig_posix_regexec(pattern, text, spans.size(), spans.data(), 0);
}

bool tookPart(const onig_posix_regmatch_t& span) { return span.rm_so >= 0 && span.rm_eo >= span.rm_so; }

std::string_view spanText(const char* text, const onig_posix_regmatch_t& span)
{
    return {text + span.rm_so, static_cast<size_t>(span.rm_eo - span.rm_so)};
}

} // namespace

int nativeRegexcompile(Thread& thread, int)
{
    const char* source = nullptr;
    if (thread.argString(-1, &source) != 0)
        return 0;
    auto* pattern = new onig_posix_regex_t{};
    const int result = onig_posix_regcomp(pattern, source, REG_EXTENDED | REG_NEWLINE);
    if (result != 0) {
        const int failed = reportLibraryError(thread, result, pattern);
        delete pattern;
        return failed;
    }
    const int32_t handle =
        thread.vm()->handles().add(HandleKind::CompiledRegex, pattern, HandleOwnership::Owned, freePattern);
    return pushed(thread.pushInt(handle));
}

int nativeRegexmatch(Thread& thread, int)
{
    onig_posix_regex_t* pattern = nullptr;
    const String* text = nullptr;
    if (!matchArguments(thread, pattern, text))
        return 0;
    Spans spans;
    if (search(pattern, text->text(), spans) != 0)
        return 0;
    for (size_t group = 1; group < spans.size(); ++group) {
        if (tookPart(spans[group]))
            return pushed(thread.pushInt(1));
    }
    return 0;
}

int nativeRegexcapture(Thread& thread, int)
{
    onig_posix_regex_t* pattern = nullptr;
    const String* subject = nullptr;
    if (!matchArguments(thread, pattern, subject))
        return 0;
    const char* text = subject->text();
    Spans spans;
    const int result = search(pattern, text, spans);
    if (result == REG_NOMATCH)
        return 0;
    if (result != 0)
        return reportLibraryError(thread, result, pattern);
    Array* groups = Array::make(0);
    for (size_t group = 1; group < spans.size(); ++group) {
        if (tookPart(spans[group]))
            groups->append(stringValue(spanText(text, spans[group])));
    }
    return pushed(thread.pushValue(Value::makeObject(kArray, groups)));
}

// Each search starts where group 1 of the previous match ended. A match
// whose group 1 took no part moves on past the whole match instead, and a
// match that would not move the position on moves it one byte, so the scan
// always ends.
int nativeRegexcaptureall(Thread& thread, int)
{
    onig_posix_regex_t* pattern = nullptr;
    const String* subject = nullptr;
    if (!matchArguments(thread, pattern, subject))
        return 0;
    const char* text = subject->text();
    const size_t length = static_cast<size_t>(subject->length());
    Array* captures = Array::make(0);
    Spans spans;
    for (size_t position = 0; position <= length;) {
        const char* from = text + position;
        const int result = search(pattern, from, spans);
        if (result == REG_NOMATCH)
            break;
        if (result != 0)
            return reportLibraryError(thread, result, pattern);
        size_t advance = static_cast<size_t>(spans[0].rm_eo);
        if (spans.size() > 1 && tookPart(spans[1])) {
            captures->append(stringValue(spanText(from, spans[1])));
            advance = static_cast<size_t>(spans[1].rm_eo);
        }
        position += advance > 0 ? advance : 1;
    }
    return pushed(thread.pushValue(Value::makeObject(kArray, captures)));
}

int nativeRegexfree(Thread& thread, int)
{
    int32_t handle = 0;
    if (thread.argInt(-1, &handle) == 0)
        thread.vm()->handles().remove(handle, HandleKind::CompiledRegex);
    return 0;
}

} // namespace Mossy::TextLibrary
