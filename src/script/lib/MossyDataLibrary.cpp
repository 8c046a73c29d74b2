// The second half of the standard library in its registration order: the
// array natives (MossyArrayLibrary.cpp), type tests, appending to files,
// clocks, the preference natives (MossyPrefsLibrary.cpp), asset checks and
// the loaders of tab-separated tables and line lists.
#include "core/GGArchive.h"
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "script/MossyVM.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyStandardLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Mossy {

int64_t hostWallClock(Thread& thread)
{
    const ScriptHost* host = thread.vm()->host();
    if (host && host->hooks().wallClock)
        return host->hooks().wallClock();
    return static_cast<int64_t>(std::time(nullptr));
}

// Defined beside their natives.
std::span<const NativeEntry> arrayNatives();
std::span<const NativeEntry> prefsNatives();

namespace {

// An autoreleased engine string of the bytes.
GGString* textObject(std::string_view text) { return madeByFactory(GGString::make(text)); }

int pushBool(Thread& thread, bool value) { return thread.pushInt(value ? 1 : 0) ? 1 : -1; }

int nativeIsTable(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kTable); }

int nativeIsArray(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kArray); }

int nativeIsInt(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kInt); }

int nativeIsFloat(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kFloat); }

int nativeIsString(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kString); }

int nativeIsNumber(Thread& thread, int) { return pushBool(thread, thread.argValue(-1).isNumber()); }

int nativeIsPoint(Thread& thread, int) { return pushBool(thread, thread.argKind(-1) == kPoint); }

// With an argument count, the closure must accept it: exactly its parameter
// count, or any count its default values can make up.
int nativeIsFunction(Thread& thread, int n)
{
    const Value v = thread.argValue(-n);
    if (v.kind != kClosure)
        return pushBool(thread, false);
    if (n == 1)
        return pushBool(thread, true);
    int32_t count = 0;
    thread.argInt(-1, &count);
    const Prototype* proto = v.closure->proto;
    return pushBool(thread, count <= proto->paramCount && count >= proto->paramCount - proto->defaultCount);
}

int nativeAppendfile(Thread& thread, int)
{
    const char* path = nullptr;
    const String* text = thread.argStringObject(-1);
    if (thread.argString(-2, &path) < 0 || !text)
        return 0;
    std::string line(text->view());
    line += "\r\n";
    appendToFile(path, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
    return 0;
}

int nativeGametime(Thread& thread, int)
{
    const ScriptHost* host = thread.vm()->host();
    const double now = host && host->hooks().gameTime ? host->hooks().gameTime() : 0.0;
    return thread.pushFloat(static_cast<float>(now)) ? 1 : -1;
}

int nativeMicrotime(Thread& thread, int)
{
    // The first call's reading is the reference point, so that call answers
    // 0. The host's running clock is counted in microseconds.
    constexpr double kMicroseconds = 1e6;
    const ScriptHost* host = thread.vm()->host();
    uint64_t now = 0;
    double frequency = 0;
    if (host && host->hooks().runningClock) {
        now =
            static_cast<uint64_t>(std::llround(std::max(0.0, host->hooks().runningClock()) * kMicroseconds));
        frequency = kMicroseconds;
    } else {
        now = SDL_GetPerformanceCounter();
        frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    }
    const uint64_t start = thread.vm()->clockOrigin(now);
    const uint64_t elapsed = now >= start ? now - start : 0;
    const double seconds = static_cast<double>(elapsed) / frequency;
    return thread.pushFloat(static_cast<float>(seconds)) ? 1 : -1;
}

int nativeSystemtime(Thread& thread, int)
{
    const auto now = static_cast<uint64_t>(hostWallClock(thread));
    return thread.pushInt(static_cast<int32_t>(static_cast<uint32_t>(now))) ? 1 : -1;
}

// A content name, or "sheet:frame" for a frame of a sprite sheet; with two
// arguments the sheet must exist as content and hold the frame.
// Whether "sheet:frame" names a sprite-sheet frame, as the host's hook
// says; without a host or a hook none do.
bool sheetFrameExists(Thread& thread, const char* name)
{
    const ScriptHost* host = thread.vm()->host();
    return host && host->hooks().sheetFrame && host->hooks().sheetFrame(name);
}

int nativeAssetexists(Thread& thread, int n)
{
    const String* name = thread.argStringObject(-n);
    if (!name)
        return pushBool(thread, false);
    if (n == 2) {
        const String* frame = thread.argStringObject(-1);
        if (!frame || !contentExists(name->text()))
            return pushBool(thread, false);
        const std::string qualified = std::string(name->view()) + ":" + std::string(frame->view());
        return pushBool(thread, sheetFrameExists(thread, qualified.c_str()));
    }
    if (name->view().find(':') == std::string_view::npos)
        return pushBool(thread, contentExists(name->text()));
    const GGString* whole = textObject(name->view());
    return pushBool(thread, whole->splitAt(':')->count() == 2 && sheetFrameExists(thread, name->text()));
}

// The lines of a content file's text; null when it cannot be loaded.
GGArray* loadLines(Thread& thread)
{
    const char* name = nullptr;
    if (thread.argString(-1, &name) < 0)
        return nullptr;
    const GGString* text = loadText(name);
    return text ? text->splitLines() : nullptr;
}

// The lines of a table file; null also when it has none, not even a header.
const GGArray* loadTableLines(Thread& thread)
{
    const GGArray* lines = loadLines(thread);
    return lines && lines->count() > 0 ? lines : nullptr;
}

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view withoutTrailingSpace(std::string_view text)
{
    while (!text.empty() && isTrailingSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A text that both begins and ends with a double quote loses both (a lone
// quote counts as both ends).
std::string_view withoutQuotes(std::string_view text)
{
    if (text.empty() || text.front() != '"' || text.back() != '"')
        return text;
    return text.size() == 1 ? std::string_view() : text.substr(1, text.size() - 2);
}

std::string_view fieldText(const GGArray* fields, int32_t index)
{
    const GGString* field = asString(fields->objectAt(index));
    return field ? field->view() : std::string_view();
}

// Empty cells are null, numbers become numbers, the rest stays text.
GGObject* cellObject(std::string_view cell)
{
    if (cell.empty())
        return nullObject();
    GGString* text = textObject(cell);
    if (GGNumber* number = text->numberValue())
        return number;
    return text;
}

// A column that is read, by its position in the lines.
struct Column {
    int32_t index;
    GGString* name;
};

int nativeLoadtsv(Thread& thread, int)
{
    const GGArray* lines = loadTableLines(thread);
    if (!lines)
        return 0;
    const GGArray* header = asString(lines->objectAt(0))->splitAt('\t');
    std::vector<Column> columns;
    bool keyColumnRead = false;
    for (int32_t j = 0; j < header->count(); ++j) {
        const std::string_view name = withoutTrailingSpace(withoutQuotes(fieldText(header, j)));
        if (name.empty() || name.front() == '-')
            continue;
        keyColumnRead = keyColumnRead || j == 0;
        columns.push_back({j, textObject(name)});
    }
    std::vector<GGDictionary::Entry> rows;
    for (int32_t line = 1; line < lines->count(); ++line) {
        const GGArray* fields = asString(lines->objectAt(line))->splitAt('\t');
        GGDictionary* row = dictionary();
        for (const Column& column : columns)
            row->setObject(column.name,
                           cellObject(withoutQuotes(withoutTrailingSpace(fieldText(fields, column.index)))));
        if (!keyColumnRead)
            continue;
        const std::string_view key = withoutQuotes(withoutTrailingSpace(fieldText(fields, 0)));
        if (key.empty() || key.front() == '-')
            continue;
        rows.push_back({GGRef<GGString>(textObject(key)), GGRef<GGObject>(row)});
    }
    // Sorted once at the end; a later row with the same key wins.
    GGDictionary* table = dictionary();
    table->adoptEntries(std::move(rows));
    return thread.pushObject(table) ? 1 : -1;
}

bool isBlankName(std::string_view name) { return withoutTrailingSpace(name).empty(); }

int nativeLoadtsvarray(Thread& thread, int)
{
    const GGArray* lines = loadTableLines(thread);
    if (!lines)
        return 0;
    // Runs of tabs in the header count once, while the rows keep every tab.
    const GGArray* header = asString(lines->objectAt(0))->splitAtAny("\t");
    if (header->count() == 0)
        return 0;
    std::vector<Column> columns;
    for (int32_t j = 0; j < header->count(); ++j) {
        GGString* name = asString(header->objectAt(j));
        if (name->length() == 0 || name->text()[0] == '-' || isBlankName(name->view()))
            continue;
        columns.push_back({j, name});
    }
    GGArray* rows = array();
    for (int32_t line = 1; line < lines->count(); ++line) {
        const GGArray* fields = asString(lines->objectAt(line))->splitAt('\t');
        GGDictionary* row = dictionary();
        for (const Column& column : columns)
            row->setObject(column.name, cellObject(withoutTrailingSpace(fieldText(fields, column.index))));
        rows->append(row);
    }
    return thread.pushObject(rows) ? 1 : -1;
}

int nativeLoadarray(Thread& thread, int)
{
    GGArray* lines = loadLines(thread);
    if (!lines)
        return 0;
    return thread.pushObject(lines) ? 1 : -1;
}

} // namespace

constexpr NativeEntry kTypeAndClockNatives[] = {
    {"is_table", 1, 1, nativeIsTable},       {"is_array", 1, 1, nativeIsArray},
    {"is_int", 1, 1, nativeIsInt},           {"is_float", 1, 1, nativeIsFloat},
    {"is_string", 1, 1, nativeIsString},     {"is_number", 1, 1, nativeIsNumber},
    {"is_function", 1, 2, nativeIsFunction}, {"is_point", 1, 1, nativeIsPoint},
    {"appendfile", 2, 2, nativeAppendfile},  {"gametime", 0, 0, nativeGametime},
    {"microtime", 0, 0, nativeMicrotime},    {"systemtime", 0, 0, nativeSystemtime},
};

constexpr NativeEntry kAssetNatives[] = {
    {"assetexists", 1, 2, nativeAssetexists}, {"loadtsv", 1, 1, nativeLoadtsv},
    {"loadtsvtable", 1, 1, nativeLoadtsv},    {"loadtsvarray", 1, 1, nativeLoadtsvarray},
    {"loadarray", 1, 1, nativeLoadarray},
};

void registerDataLibrary(MossyVM& vm)
{
    // Arrays first, then types, files and clocks, the preferences, and the
    // asset and table loaders: the order the natives have always had.
    vm.registerNatives(arrayNatives());
    vm.registerNatives(kTypeAndClockNatives);
    vm.registerNatives(prefsNatives());
    vm.registerNatives(kAssetNatives);
}

} // namespace Mossy
