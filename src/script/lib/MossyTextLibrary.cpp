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
int nativeRegexcompile(Thread& thread, int n);
int nativeRegexmatch(Thread& thread, int n);
int nativeRegexcapture(Thread& thread, int n);
int nativeRegexcaptureall(Thread& thread, int n);
int nativeRegexfree(Thread& thread, int n);
int nativeStrreplace(Thread& thread, int n);
int nativeStrfind(Thread& thread, int n);
int nativeStrfindi(Thread& thread, int n);
int nativeStrlines(Thread& thread, int n);
int nativeStrsplit(Thread& thread, int n);
int nativeStrseperate(Thread& thread, int n);
int nativeStrjoin(Thread& thread, int n);
int nativeStrfirst(Thread& thread, int n);
int nativeStrlast(Thread& thread, int n);
int nativeStrcount(Thread& thread, int n);
int nativeStrlen(Thread& thread, int n);
int nativeStrhash(Thread& thread, int n);
int nativeStrslice(Thread& thread, int n);
int nativeFormat(Thread& thread, int n);
int nativeStrlower(Thread& thread, int n);
int nativeStrupper(Thread& thread, int n);
int nativeStrfromunicode(Thread& thread, int n);
int nativeStrguid(Thread& thread, int n);
int nativeStrtime(Thread& thread, int n);
int nativeStrstartswith(Thread& thread, int n);
int nativeStrendswith(Thread& thread, int n);

// The helpers the natives of this half share.
int pushed(bool ok) { return ok ? 1 : -1; }

namespace {

// Both bounds are taken as integers unless one of them is a float, and the integer result is still
// pushed as a float. For example, random(5,2) is swapped to 2..5, so r % 4 adds 0..3 to 2.
int nativeRandom(Thread& thread, int)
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
    // With a float bound the draw is spread over the span. For example, random(1.0, 3) gives 1 +
    // unit * 2.
    const float start = thread.argFloatOrZero(-2);
    const float end = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(start + engineRandomUnit() * (end - start)));
}

int nativeRandomodds(Thread& thread, int)
{
    const float p = thread.argFloatOrZero(-1);
    // Probabilities of exactly 0 or 1 answer without drawing, so the generator's state does not
    // advance for them.
    if (p == 0.0f || p == 1.0f)
        return pushed(thread.pushInt(p == 1.0f ? 1 : 0));
    return pushed(thread.pushInt(p >= engineRandomUnit() ? 1 : 0));
}

int nativeRandomseed(Thread& thread, int n)
{
    // With no argument the current generator state is returned as a signed 32-bit number and
    // nothing is changed.
    if (n == 0)
        return pushed(thread.pushInt(static_cast<int32_t>(engineRandomState())));
    // A null argument reseeds from the clock; any other value becomes the new state through
    // argIntOrZero, so a non-number seeds with 0. The native pushes nothing either way.
    if (thread.argKind(-1) == kNull)
        reseedEngineRandomFromClock();
    else
        setEngineRandomState(static_cast<uint32_t>(thread.argIntOrZero(-1)));
    return 0;
}

int nativeRandomfrom(Thread& thread, int n)
{
    if (n >= 2) {
        // r % n lies in 0..n-1, so pick runs from n down to 1. For example, with three arguments
        // and r % 3 == 0, pick is 3 and the index is -1, the last argument.
        const int32_t pick = n - static_cast<int32_t>(engineRandomInt() % static_cast<uint32_t>(n));
        // Position pick counts from 1 at the first argument, which is at -n.
        return pushed(thread.pushValue(thread.argValue(pick - 1 - n)));
    }
    const Value v = thread.argValue(-1);
    if (v.kind == kArray) {
        Array* array = v.array;
        // An empty array or table pushes nothing, so the call yields no value.
        if (array->count() == 0)
            return 0;
        return pushed(
            thread.pushValue(array->data()[engineRandomInt() % static_cast<uint32_t>(array->count())]));
    }
    if (v.kind == kTable) {
        Table* table = v.table;
        if (table->count() == 0)
            return 0;
        // Tables are walked node by node. Skipping `skip` occupied nodes from the first one
        // reaches a random key, which is pushed as a string value.
        uint32_t skip = engineRandomInt() % static_cast<uint32_t>(table->count());
        int32_t node = table->nextOccupied(0);
        for (; skip > 0; --skip)
            node = table->nextOccupied(node + 1);
        return pushed(thread.pushValue(Value::makeObject(kString, table->nodeAt(node).key)));
    }
    if (v.kind == kNull)
        return 0;
    // Any other single value is returned as it is, but one number is still drawn, so the generator
    // advances as it does for arrays and tables.
    engineRandomInt();
    return pushed(thread.pushValue(v));
}

int nativeDistance(Thread& thread, int)
{
    const Value a = thread.argValue(-2);
    const Value b = thread.argValue(-1);
    // Two numbers give the absolute difference. Two points give the straight-line length. Any
    // other mix is an arithmetic error.
    if (a.isNumber() && b.isNumber())
        return pushed(thread.pushFloat(std::fabs(a.asFloat() - b.asFloat())));
    if (a.kind == kPoint && b.kind == kPoint) {
        const float dx = a.point.x - b.point.x;
        const float dy = a.point.y - b.point.y;
        return pushed(thread.pushFloat(std::sqrt(dx * dx + dy * dy)));
    }
    return thread.reportError(kErrorArithmetic, "Using distance() on non-points.");
}

int nativeMin(Thread& thread, int)
{
    // Both arguments become floats first, so min(2,3) yields 2 as a float.
    const float a = thread.argFloatOrZero(-2);
    const float b = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(a < b ? a : b));
}

int nativeMax(Thread& thread, int)
{
    const float a = thread.argFloatOrZero(-2);
    const float b = thread.argFloatOrZero(-1);
    return pushed(thread.pushFloat(a > b ? a : b));
}

int nativeLerp(Thread& thread, int)
{
    const float a = thread.argFloatOrZero(-3);
    const float b = thread.argFloatOrZero(-2);
    const float t = thread.argFloatOrZero(-1);
    // t is held to 0..1, so the result never leaves the span between a and b. For example,
    // lerp(10,20,0.25) is 0.75*10 + 0.25*20 = 12.5.
    if (t <= 0)
        return pushed(thread.pushFloat(a));
    if (t >= 1)
        return pushed(thread.pushFloat(b));
    return pushed(thread.pushFloat((1 - t) * a + t * b));
}

int nativeClamp(Thread& thread, int)
{
    const float v = thread.argFloatOrZero(-3);
    const float low = thread.argFloatOrZero(-2);
    const float high = thread.argFloatOrZero(-1);
    // The low bound is tested first. For example, clamp(5,0,3) gives 3 and clamp(-1,0,3) gives 0.
    return pushed(thread.pushFloat(v < low ? low : v > high ? high : v));
}

double radians(const Thread& thread)
{
    // The last argument is taken in degrees, so sin(90) gives 1.
    return static_cast<double>(thread.argFloatOrZero(-1)) * std::numbers::pi / 180.0;
}

int nativeSin(Thread& thread, int)
{
    return pushed(thread.pushFloat(static_cast<float>(std::sin(radians(thread)))));
}

int nativeCos(Thread& thread, int)
{
    return pushed(thread.pushFloat(static_cast<float>(std::cos(radians(thread)))));
}

int nativeAbs(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kInt)
        return pushed(thread.pushInt(v.i == INT32_MIN ? v.i : std::abs(v.i)));
    return pushed(thread.pushFloat(std::fabs(thread.argFloatOrZero(-1))));
}

int nativePow(Thread& thread, int)
{
    return pushed(thread.pushFloat(std::pow(thread.argFloatOrZero(-2), thread.argFloatOrZero(-1))));
}

int nativeOrd(Thread& thread, int)
{
    const String* text = thread.argStringObject(-1);
    if (!text || text->length() == 0)
        return pushed(thread.pushInt(0));
    // The first byte is read as signed, so bytes above 127 come out negative. For example, 0xE9
    // gives -23. An empty or non-string argument gives 0.
    return pushed(thread.pushInt(static_cast<int8_t>(text->text()[0])));
}

int nativeChr(Thread& thread, int)
{
    const char byte = static_cast<char>(thread.argIntOrZero(-1) & 0xFF);
    // Only the low 8 bits are used, so chr(321) gives the same byte as chr(65). The byte 0 yields
    // the empty string.
    return pushed(thread.pushString(std::string_view(&byte, byte ? 1 : 0)));
}

int nativeAsInt(Thread& thread, int)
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

int nativeAsFloat(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kString) {
        // A string that fails the check pushes nothing. One that passes is read by strtod only as
        // far as it parses, so "1.2.3" gives 1.2.
        if (!looksNumeric(v.string->view()))
            return 0;
        return pushed(thread.pushFloat(static_cast<float>(std::strtod(v.string->text(), nullptr))));
    }
    return pushed(thread.pushFloat(v.asFloat()));
}

int nativeAsString(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    switch (v.kind) {
    case kFloat: {
        char text[64];
        // %g keeps six significant digits. For example, 1234567 prints as "1.23457e+06". Kinds
        // other than float, int and string push nothing.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v.f));
        return pushed(thread.pushString(text));
    }
    case kInt: return pushed(thread.pushString(std::to_string(v.i)));
    case kString: return pushed(thread.pushValue(v));
    default: return 0;
    }
}

int nativeAsPoint(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    if (v.kind == kPoint)
        return pushed(thread.pushValue(v));
    float x = 0;
    float y = 0;
    if (v.kind == kString) {
        const char* text = v.string->text();
        // A leading '(' selects the "(x,y)" form, and anything else the "{x,y}" form. An empty
        // string therefore tries braces. A parse that does not fill both numbers resets both to 0.
        if (std::sscanf(text, text[0] == '(' ? "(%g,%g)" : "{%g,%g}", &x, &y) != 2)
            x = y = 0;
    }
    // Values that are neither points nor strings become the point (0,0).
    return pushed(thread.pushPoint(x, y));
}

} // namespace

} // namespace TextLibrary

namespace TextLibrary {

// Each entry gives the script name, the least and most argument counts the handler accepts, the
// handler and an optional usage text. The order is the fixed registration order of this half.
constexpr NativeEntry kNatives[] = {
    {"random", 2, 2, nativeRandom, "random(start,end)"},
    {"randomodds", 1, 1, nativeRandomodds},
    {"randomseed", 0, 1, nativeRandomseed},
    {"randomfrom", 1, 99, nativeRandomfrom},
    {"distance", 2, 2, nativeDistance},
    {"min", 2, 2, nativeMin},
    {"max", 2, 2, nativeMax},
    {"lerp", 3, 3, nativeLerp},
    {"clamp", 3, 3, nativeClamp},
    {"sin", 1, 1, nativeSin},
    {"cos", 1, 1, nativeCos},
    {"abs", 1, 1, nativeAbs},
    {"pow", 2, 2, nativePow},
    {"ord", 1, 1, nativeOrd},
    {"chr", 1, 1, nativeChr},
    {"as_int", 1, 1, nativeAsInt},
    {"as_float", 1, 1, nativeAsFloat},
    {"as_string", 1, 1, nativeAsString},
    {"as_point", 1, 1, nativeAsPoint},
    {"regexcompile", 1, 1, nativeRegexcompile},
    {"regexmatch", 2, 2, nativeRegexmatch},
    {"regexcapture", 2, 2, nativeRegexcapture},
    {"regexcaptureall", 2, 2, nativeRegexcaptureall},
    {"regexfree", 1, 1, nativeRegexfree},
    {"strreplace", 3, 3, nativeStrreplace},
    {"strfind", 2, 2, nativeStrfind},
    {"strfindi", 2, 2, nativeStrfindi},
    {"strlines", 1, 1, nativeStrlines},
    {"strsplit", 2, 2, nativeStrsplit},
    {"strseperate", 2, 2, nativeStrseperate},
    {"strjoin", 2, 2, nativeStrjoin, "=strjoin(array,str)"},
    {"strfirst", 1, 1, nativeStrfirst},
    {"strlast", 1, 1, nativeStrlast},
    {"strcount", 2, 2, nativeStrcount},
    {"strlen", 1, 1, nativeStrlen},
    {"strhash", 1, 1, nativeStrhash},
    {"strslice", 2, 3, nativeStrslice},
    {"format", 1, 99, nativeFormat},
    {"strlower", 1, 1, nativeStrlower},
    {"strupper", 1, 1, nativeStrupper},
    {"strfromunicode", 1, 1, nativeStrfromunicode},
    {"strguid", 1, 2, nativeStrguid},
    {"strtime", 0, 2, nativeStrtime},
    {"strstartswith", 2, 2, nativeStrstartswith},
    {"strendswith", 2, 2, nativeStrendswith},
};

} // namespace TextLibrary

// Only this half is registered here. registerStandardLibrary calls it before registerDataLibrary.
void registerTextLibrary(MossyVM& vm) { vm.registerNatives(TextLibrary::kNatives); }

} // namespace Mossy
