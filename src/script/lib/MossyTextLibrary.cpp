// The first half of the standard library: random numbers, mathematics and
// conversions live here, with the registration of the whole half in its
// fixed order; the regular-expression, string and format natives live in
// MossyRegexNatives.cpp, MossyTextStrings.cpp and MossyFormat.cpp.
#include "script/MossyUsage.h"
#include "script/MossyVM.h"
#include "script/lib/MossyStandardLibrary.h"

#include "core/GGRandom.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <utility>

namespace Mossy {

namespace TextLibrary {

// Defined beside this file; each takes the calling thread and the argument
// count, as a handler does.
int regexcompile(Thread& thread, int n);
int regexmatch(Thread& thread, int n);
int regexcapture(Thread& thread, int n);
int regexcaptureall(Thread& thread, int n);
int regexfree(Thread& thread, int n);
int strreplace(Thread& thread, int n);
int strfind(Thread& thread, int n);
int strfindi(Thread& thread, int n);
int strlines(Thread& thread, int n);
int strsplit(Thread& thread, int n);
int strseperate(Thread& thread, int n);
int strjoin(Thread& thread, int n);
int strfirst(Thread& thread, int n);
int strlast(Thread& thread, int n);
int strcount(Thread& thread, int n);
int strlen(Thread& thread, int n);
int strhash(Thread& thread, int n);
int strslice(Thread& thread, int n);
int format(Thread& thread, int n);
int strlower(Thread& thread, int n);
int strupper(Thread& thread, int n);
int strfromunicode(Thread& thread, int n);
int strguid(Thread& thread, int n);
int strtime(Thread& thread, int n);
int strstartswith(Thread& thread, int n);
int strendswith(Thread& thread, int n);

// The helpers the natives of this half share.
int pushed(bool ok) { return ok ? 1 : -1; }

namespace {

int random(Thread& thread, int)
{
    if (thread.argKind(-2) != kFloat && thread.argKind(-1) != kFloat) {
        // Widened, so that no pair of bounds overflows; reversed bounds are
        // taken the other way round rather than dividing by zero or less.
        int64_t low = thread.argIntOrZero(-2);
        int64_t high = thread.argIntOrZero(-1);
        if (high < low)
            std::swap(low, high);
        const int64_t r = engineRandomInt();
        return pushed(thread.pushFloat(static_cast<float>(low + r % (high - low + 1))));
    }
    const float start = thread.argFloatOrZero(-2);
    const float end = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(start + engineRandomUnit() * (end - start)));
}

int randomodds(Thread& thread, int)
{
    const float p = thread.argFloatOrZero(-1);
    if (p == 0.0f || p == 1.0f)
        return pushed(thread.pushInt(p == 1.0f ? 1 : 0));
    return pushed(thread.pushInt(p >= engineRandomUnit() ? 1 : 0));
}

int randomseed(Thread& thread, int n)
{
    if (n == 0)
        return pushed(thread.pushInt(static_cast<int32_t>(engineRandomState())));
    if (thread.argKind(-1) == kNull)
        reseedEngineRandomFromClock();
    else
        setEngineRandomState(static_cast<uint32_t>(thread.argIntOrZero(-1)));
    return 0;
}

int randomfrom(Thread& thread, int n)
{
    if (n >= 2) {
        const int32_t pick = n - static_cast<int32_t>(engineRandomInt() % static_cast<uint32_t>(n));
        // Position pick counts from 1 at the first argument, which is at -n.
        return pushed(thread.pushValue(thread.argValue(pick - 1 - n)));
    }
    const Value v = thread.argValue(-1);
    if (v.kind == kArray) {
        Array* array = v.array;
        if (array->count() == 0)
            return 0;
        return pushed(
            thread.pushValue(array->data()[engineRandomInt() % static_cast<uint32_t>(array->count())]));
    }
    if (v.kind == kTable) {
        Table* table = v.table;
        if (table->count() == 0)
            return 0;
        uint32_t skip = engineRandomInt() % static_cast<uint32_t>(table->count());
        int32_t node = table->nextOccupied(0);
        for (; skip > 0; --skip)
            node = table->nextOccupied(node + 1);
        return pushed(thread.pushValue(Value::makeObject(kString, table->nodeAt(node).key)));
    }
    if (v.kind == kNull)
        return 0;
    engineRandomInt();
    return pushed(thread.pushValue(v));
}

int distance(Thread& thread, int)
{
    const Value a = thread.argValue(-2);
    const Value b = thread.argValue(-1);
    if (a.isNumber() && b.isNumber())
        return pushed(thread.pushFloat(std::fabs(a.asFloat() - b.asFloat())));
    if (a.kind == kPoint && b.kind == kPoint) {
        const float dx = a.point.x - b.point.x;
        const float dy = a.point.y - b.point.y;
        return pushed(thread.pushFloat(std::sqrt(dx * dx + dy * dy)));
    }
    return thread.reportError(kErrorArithmetic, "Using distance() on non-points.");
}

int min(Thread& thread, int)
{
    const float a = thread.argFloatOrZero(-2);
    const float b = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(a < b ? a : b));
}

int max(Thread& thread, int)
{
    const float a = thread.argFloatOrZero(-2);
    const float b = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(a > b ? a : b));
}

int lerp(Thread& thread, int)
{
    const float a = thread.argFloatOrZero(-3);
    const float b = thread.argFloatOrZero(-2);
    const float t = thread.argFloatOrZero(-1);
    if (t <= 0)
        return pushed(thread.pushFloat(a));
    if (t >= 1)
        return pushed(thread.pushFloat(b));
    return pushed(thread.pushFloat((1 - t) * a + t * b));
}

int clamp(Thread& thread, int)
{
    const float v = thread.argFloatOrZero(-3);
    const float low = thread.argFloatOrZero(-2);
    const float high = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(v < low ? low : v > high ? high : v));
}

double radians(const Thread& thread)
{
    return static_cast<double>(thread.argFloatOrZero(-1)) * std::numbers::pi / 180.0;
}

int sin(Thread& thread, int)
{
    return pushed(thread.pushFloat(static_cast<float>(std::sin(radians(thread)))));
}

int cos(Thread& thread, int)
{
    return pushed(thread.pushFloat(static_cast<float>(std::cos(radians(thread)))));
}

int abs(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kInt)
        return pushed(thread.pushInt(v.i == INT32_MIN ? v.i : std::abs(v.i)));
    return pushed(thread.pushFloat(std::fabs(thread.argFloatOrZero(-1))));
}

int pow(Thread& thread, int)
{
    return pushed(thread.pushFloat(std::pow(thread.argFloatOrZero(-2), thread.argFloatOrZero(-1))));
}

int ord(Thread& thread, int)
{
    const String* text = thread.argStringObject(-1);
    if (!text || text->length() == 0)
        return pushed(thread.pushInt(0));
    return pushed(thread.pushInt(static_cast<int8_t>(text->text()[0])));
}

int chr(Thread& thread, int)
{
    const char byte = static_cast<char>(thread.argIntOrZero(-1) & 0xFF);
    return pushed(thread.pushString(std::string_view(&byte, byte ? 1 : 0)));
}

int as_int(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kFloat || v.kind == kInt)
        return pushed(thread.pushInt(v.asInt()));
    if (v.kind == kString)
        return pushed(thread.pushInt(static_cast<int32_t>(std::strtol(v.string->text(), nullptr, 10))));
    return pushed(thread.pushInt(0));
}

// Only digits, spaces, minus signs and points make a number here, so "1e3"
// is no number while " 5 " is.
bool looksNumeric(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '-' && c != '.')
            return false;
    }
    return true;
}

int as_float(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kString) {
        if (!looksNumeric(v.string->view()))
            return 0;
        return pushed(thread.pushFloat(static_cast<float>(std::strtod(v.string->text(), nullptr))));
    }
    return pushed(thread.pushFloat(v.asFloat()));
}

int as_string(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    switch (v.kind) {
    case kFloat: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v.f));
        return pushed(thread.pushString(text));
    }
    case kInt: return pushed(thread.pushString(std::to_string(v.i)));
    case kString: return pushed(thread.pushValue(v));
    default: return 0;
    }
}

int as_point(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kPoint)
        return pushed(thread.pushValue(v));
    float x = 0;
    float y = 0;
    if (v.kind == kString) {
        const char* text = v.string->text();
        if (std::sscanf(text, text[0] == '(' ? "(%g,%g)" : "{%g,%g}", &x, &y) != 2)
            x = y = 0;
    }
    return pushed(thread.pushPoint(x, y));
}

} // namespace

} // namespace TextLibrary

namespace TextLibrary {

constexpr NativeEntry kNatives[] = {
    {"random", 2, 2, random, "random", "random(start,end)"},
    {"randomodds", 1, 1, randomodds},
    {"randomseed", 0, 1, randomseed},
    {"randomfrom", 1, 99, randomfrom},
    {"distance", 2, 2, distance},
    {"min", 2, 2, min},
    {"max", 2, 2, max},
    {"lerp", 3, 3, lerp},
    {"clamp", 3, 3, clamp},
    {"sin", 1, 1, sin},
    {"cos", 1, 1, cos},
    {"abs", 1, 1, abs},
    {"pow", 2, 2, pow},
    {"ord", 1, 1, ord},
    {"chr", 1, 1, chr},
    {"as_int", 1, 1, as_int},
    {"as_float", 1, 1, as_float},
    {"as_string", 1, 1, as_string},
    {"as_point", 1, 1, as_point},
    {"regexcompile", 1, 1, regexcompile},
    {"regexmatch", 2, 2, regexmatch},
    {"regexcapture", 2, 2, regexcapture},
    {"regexcaptureall", 2, 2, regexcaptureall},
    {"regexfree", 1, 1, regexfree},
    {"strreplace", 3, 3, strreplace},
    {"strfind", 2, 2, strfind},
    {"strfindi", 2, 2, strfindi},
    {"strlines", 1, 1, strlines},
    {"strsplit", 2, 2, strsplit},
    {"strseperate", 2, 2, strseperate},
    {"strjoin", 2, 2, strjoin, "strjoin", "=strjoin(array,str)"},
    {"strfirst", 1, 1, strfirst},
    {"strlast", 1, 1, strlast},
    {"strcount", 2, 2, strcount},
    {"strlen", 1, 1, strlen},
    {"strhash", 1, 1, strhash},
    {"strslice", 2, 3, strslice},
    {"format", 1, 99, format},
    {"strlower", 1, 1, strlower},
    {"strupper", 1, 1, strupper},
    {"strfromunicode", 1, 1, strfromunicode},
    {"strguid", 1, 2, strguid},
    {"strtime", 0, 2, strtime},
    {"strstartswith", 2, 2, strstartswith},
    {"strendswith", 2, 2, strendswith},
};

} // namespace TextLibrary

void registerTextLibrary(MossyVM& vm) { vm.registerNatives(TextLibrary::kNatives); }

} // namespace Mossy
