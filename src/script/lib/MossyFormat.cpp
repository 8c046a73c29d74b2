// The format native: a printf-like text where each conversion takes the next
// value. Conversions are checked byte by byte (flags, at most two digits of
// width and of precision, at most 20 bytes in all) before the C library
// prints them, so no script text can reach printf with a conversion it does
// not expect. "%t" prints seconds as minutes and seconds.
#include "script/MossyVM.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace Mossy::TextLibrary {

// Shared with the rest of the library (MossyTextLibrary.cpp).
int pushed(bool ok);

namespace {

constexpr size_t kMaxConversionBytes = 20;
constexpr int kMaxDigits = 2;
constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kUnsignedConversions = "ouxX";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Appends what printf makes of one conversion, however long it is.
template <class T> void appendPrinted(std::string& out, const std::string& conversion, T value)
{
    const int size = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (size <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(size) + 1, conversion.c_str(), value);
    out.resize(at + static_cast<size_t>(size));
}

// The conversion that starts at format[start] ("%"): its flags, width and
// precision, and the conversion byte (NUL when the text ends first). The
// error is null when the conversion is well formed.
struct Conversion {
    std::string printfText;
    char byte = 0;
    size_t end = 0;
    const char* error = nullptr;
};

Conversion readConversion(std::string_view format, size_t start)
{
    Conversion conversion;
    size_t at = start + 1;
    const auto tooLong = [&] { return at - start - 1 > kMaxConversionBytes; };
    while (at < format.size() && kFlags.find(format[at]) != std::string_view::npos) {
        ++at;
        if (tooLong()) {
            conversion.error = "format too long";
            return conversion;
        }
    }
    const auto readDigits = [&](const char* tooManyDigits) {
        for (int digits = 0; at < format.size() && isDigit(format[at]); ++at) {
            if (++digits > kMaxDigits) {
                conversion.error = tooManyDigits;
                return;
            }
        }
    };
    readDigits("width format too long");
    if (!conversion.error && at < format.size() && format[at] == '.') {
        ++at;
        readDigits("precision format too long");
    }
    if (!conversion.error && tooLong())
        conversion.error = "format too long";
    conversion.byte = at < format.size() ? format[at] : '\0';
    conversion.printfText = std::string(format.substr(start, at - start)) + conversion.byte;
    conversion.end = at;
    return conversion;
}

// The text "%s" prints for a value; false when the value has none (the
// error is then reported, unless a "_tostring" member already failed).
bool textOf(Thread& thread, const Value& value, std::string& text)
{
    switch (value.kind) {
    case kNull: text = "(null)"; return true;
    case kArray: text = "(array)"; return true;
    case kString: text = value.string->view(); return true;
    case kTable: {
        const MossyVM::ToStringResult result = thread.vm()->callToString(thread, value.table, text);
        if (result == MossyVM::ToStringResult::None)
            text = "(table)";
        return result != MossyVM::ToStringResult::Failed;
    }
    default: return false;
    }
}

// Appends one conversion of value; a negative code after a failure.
int appendConversion(Thread& thread, std::string& out, const Conversion& conversion, const Value& value)
{
    switch (conversion.byte) {
    case 'd':
    case 'i':
    case 'c':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        if (!value.isNumber() && !value.isNull())
            return thread.reportError(kErrorGeneric, "integer expected for the specified format");
        if (kUnsignedConversions.find(conversion.byte) != std::string_view::npos)
            appendPrinted(out, conversion.printfText, static_cast<unsigned>(value.asInt()));
        else
            appendPrinted(out, conversion.printfText, value.asInt());
        return 0;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        if (!value.isNumber() && !value.isNull())
            return thread.reportError(kErrorGeneric, "float expected for the specified format");
        appendPrinted(out, conversion.printfText, static_cast<double>(value.asFloat()));
        return 0;
    case 's': {
        std::string text;
        if (!textOf(thread, value, text)) {
            if (thread.vm()->errorCode())
                return -1;
            return thread.reportError(kErrorGeneric, "string expected for the specified format");
        }
        appendPrinted(out, conversion.printfText, text.c_str());
        return 0;
    }
    case 't': {
        if (value.kind != kFloat)
            return thread.reportError(kErrorGeneric, "float expected for the %%t format");
        const int32_t seconds = floatToInt(value.f);
        char text[32];
        const int size = std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
        out.append(text, static_cast<size_t>(size));
        return 0;
    }
    default: return thread.reportError(kErrorGeneric, "invalid format");
    }
}

} // namespace

int nativeFormat(Thread& thread, int n)
{
    const String* formatString = thread.argStringObject(-n);
    if (!formatString)
        return pushed(thread.pushString(""));
    const std::string_view text = formatString->view();
    int nextValue = -n + 1;
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '%') {
            out += '%';
            ++at;
            continue;
        }
        if (nextValue >= 0)
            return thread.reportError(kErrorGeneric, "not enough paramters for the given format string");
        const Value value = thread.argValue(nextValue++);
        const Conversion conversion = readConversion(text, at);
        if (conversion.error)
            return thread.reportError(kErrorGeneric, "%s", conversion.error);
        const int result = appendConversion(thread, out, conversion, value);
        if (result < 0)
            return result;
        at = conversion.end;
    }
    return pushed(thread.pushString(out));
}

} // namespace Mossy::TextLibrary
