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

// Numeric parameters: ints and floats, null as 0; any other kind reads as 0.
int32_t intArgument(const Thread& thread, int index)
{
    int32_t value = 0;
    thread.argInt(index, &value);
    return value;
}

float floatArgument(const Thread& thread, int index)
{
    float value = 0;
    thread.argFloat(index, &value);
    return value;
}

namespace {

int random(Thread& thread, int)
{
    if (thread.argKind(-2) != kFloat && thread.argKind(-1) != kFloat) {
        // Widened, so that no pair of bounds overflows; reversed bounds are
        // taken the other way round rather than dividing by zero or less.
        int64_t low = intArgument(thread, -2);
        int64_t high = intArgument(thread, -1);
        if (high < low)
            std::swap(low, high);
        const int64_t r = engineRandomInt();
        return pushed(thread.pushFloat(static_cast<float>(low + r % (high - low + 1))));
    }
    const float start = floatArgument(thread, -2);
    const float end = floatArgument(thread, -1);
    return pushed(thread.pushFloat(start + engineRandomUnit() * (end - start)));
}

int randomodds(Thread& thread, int)
{
    const float p = floatArgument(thread, -1);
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
        setEngineRandomState(static_cast<uint32_t>(intArgument(thread, -1)));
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
    const float a = floatArgument(thread, -2);
    const float b = floatArgument(thread, -1);
    return pushed(thread.pushFloat(a < b ? a : b));
}

int max(Thread& thread, int)
{
    const float a = floatArgument(thread, -2);
    const float b = floatArgument(thread, -1);
    return pushed(thread.pushFloat(a > b ? a : b));
}

int lerp(Thread& thread, int)
{
    const float a = floatArgument(thread, -3);
    const float b = floatArgument(thread, -2);
    const float t = floatArgument(thread, -1);
    if (t <= 0)
        return pushed(thread.pushFloat(a));
    if (t >= 1)
        return pushed(thread.pushFloat(b));
    return pushed(thread.pushFloat((1 - t) * a + t * b));
}

int clamp(Thread& thread, int)
{
    const float v = floatArgument(thread, -3);
    const float low = floatArgument(thread, -2);
    const float high = floatArgument(thread, -1);
    return pushed(thread.pushFloat(v < low ? low : v > high ? high : v));
}

double radians(const Thread& thread)
{
    return static_cast<double>(floatArgument(thread, -1)) * std::numbers::pi / 180.0;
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
    return pushed(thread.pushFloat(std::fabs(floatArgument(thread, -1))));
}

int pow(Thread& thread, int)
{
    return pushed(thread.pushFloat(std::pow(floatArgument(thread, -2), floatArgument(thread, -1))));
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
    const char byte = static_cast<char>(intArgument(thread, -1) & 0xFF);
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

namespace {

struct Usage {
    const char* name;
    const char* text;
};
constexpr Usage kRandomUsage{"random", "random(start,end)"};
constexpr Usage kJoinUsage{"strjoin", "=strjoin(array,str)"};

// Every handler is called once without a thread when it is registered, which
// is when a usage text is entered; only real calls reach the bodies.
template <int (*Body)(Thread&, int), const Usage* usage = nullptr> int native(Thread* thread, int n)
{
    if (thread)
        return Body(*thread, n);
    if constexpr (usage != nullptr)
        enterUsage(usage->name, usage->text);
    return 0;
}

} // namespace

void registerTextLibrary(MossyVM& vm)
{
    using namespace TextLibrary;
    vm.registerNative("random", 2, native<random, &kRandomUsage>);
    vm.registerNative("randomodds", 1, native<randomodds>);
    vm.registerNative("randomseed", 0, 1, native<randomseed>);
    vm.registerNative("randomfrom", 1, 99, native<randomfrom>);
    vm.registerNative("distance", 2, native<distance>);
    vm.registerNative("min", 2, native<min>);
    vm.registerNative("max", 2, native<max>);
    vm.registerNative("lerp", 3, native<lerp>);
    vm.registerNative("clamp", 3, native<clamp>);
    vm.registerNative("sin", 1, native<sin>);
    vm.registerNative("cos", 1, native<cos>);
    vm.registerNative("abs", 1, native<abs>);
    vm.registerNative("pow", 2, native<pow>);
    vm.registerNative("ord", 1, native<ord>);
    vm.registerNative("chr", 1, native<chr>);
    vm.registerNative("as_int", 1, native<as_int>);
    vm.registerNative("as_float", 1, native<as_float>);
    vm.registerNative("as_string", 1, native<as_string>);
    vm.registerNative("as_point", 1, native<as_point>);
    vm.registerNative("regexcompile", 1, native<regexcompile>);
    vm.registerNative("regexmatch", 2, native<regexmatch>);
    vm.registerNative("regexcapture", 2, native<regexcapture>);
    vm.registerNative("regexcaptureall", 2, native<regexcaptureall>);
    vm.registerNative("regexfree", 1, native<regexfree>);
    vm.registerNative("strreplace", 3, native<strreplace>);
    vm.registerNative("strfind", 2, native<strfind>);
    vm.registerNative("strfindi", 2, native<strfindi>);
    vm.registerNative("strlines", 1, native<strlines>);
    vm.registerNative("strsplit", 2, native<strsplit>);
    vm.registerNative("strseperate", 2, native<strseperate>);
    vm.registerNative("strjoin", 2, native<strjoin, &kJoinUsage>);
    vm.registerNative("strfirst", 1, native<strfirst>);
    vm.registerNative("strlast", 1, native<strlast>);
    vm.registerNative("strcount", 2, native<strcount>);
    vm.registerNative("strlen", 1, native<strlen>);
    vm.registerNative("strhash", 1, native<strhash>);
    vm.registerNative("strslice", 2, 3, native<strslice>);
    vm.registerNative("format", 1, 99, native<format>);
    vm.registerNative("strlower", 1, native<strlower>);
    vm.registerNative("strupper", 1, native<strupper>);
    vm.registerNative("strfromunicode", 1, native<strfromunicode>);
    vm.registerNative("strguid", 1, 2, native<strguid>);
    vm.registerNative("strtime", 0, 2, native<strtime>);
    vm.registerNative("strstartswith", 2, native<strstartswith>);
    vm.registerNative("strendswith", 2, native<strendswith>);
}

} // namespace Mossy
