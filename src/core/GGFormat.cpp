// The engine's format language over stb_sprintf. The format is walked one
// conversion at a time: literal runs are copied, each conversion is handed to
// stb_sprintf with exactly one argument fetched by its type, and "%@" becomes
// "%s" with the object's text. This keeps stb's number formatting while
// adding the one conversion it lacks, with no limit on the output length.
#include "core/GGFormat.h"

#include "core/GGObject.h"
#include "core/GGString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stb/stb_sprintf.h>

namespace {

char* appendChunk(const char* buffer, void* user, int length)
{
    static_cast<std::string*>(user)->append(buffer, static_cast<size_t>(length));
    return const_cast<char*>(buffer);
}

// One conversion with its one argument, appended through stb's callback
// form so the output has no length limit.
void stbAppend(std::string& out, const char* spec, ...)
{
    char buffer[STB_SPRINTF_MIN];
    va_list args;
    va_start(args, spec);
    stbsp_vsprintfcb(appendChunk, &out, buffer, spec, args);
    va_end(args);
}

enum class Length { None, Char, Short, Long, LongLong, Max, Size, Ptrdiff, LongDouble };

// The text "%@" prints for an object: a string's bytes, another object's
// string value, "null" for no object at all.
const char* objectText(GGObject* obj)
{
    if (!obj)
        return "null";
    if (GGString* string = asString(obj))
        return string->text();
    GGString* value = obj->stringValue();
    return value ? value->text() : "";
}

} // namespace

void formatAppendV(std::string& out, const char* format, va_list args)
{
    if (!format)
        return;
    va_list ap;
    va_copy(ap, args);
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<size_t>(percent - p));
        p = percent + 1;

        // Rebuild the conversion with '*' widths resolved, so stb sees one
        // argument per call.
        char spec[64];
        size_t n = 0;
        spec[n++] = '%';
        auto put = [&](char c) {
            if (n < sizeof spec - 8)
                spec[n++] = c;
        };
        auto putNumber = [&](int value) {
            char digits[16];
            int count = stbsp_snprintf(digits, sizeof digits, "%d", value);
            for (int i = 0; i < count; ++i)
                put(digits[i]);
        };
        while (*p && std::strchr("-+ #0'_", *p))
            put(*p++);
        if (*p == '*') {
            putNumber(va_arg(ap, int));
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                put(*p++);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                // A negative precision counts as none, as in printf.
                const int precision = va_arg(ap, int);
                if (precision >= 0) {
                    put('.');
                    putNumber(precision);
                }
                ++p;
            } else {
                put('.');
                while (*p >= '0' && *p <= '9')
                    put(*p++);
            }
        }
        Length length = Length::None;
        if (p[0] == 'h' && p[1] == 'h') {
            length = Length::Char;
            p += 2;
        } else if (p[0] == 'l' && p[1] == 'l') {
            length = Length::LongLong;
            p += 2;
        } else if (*p == 'h') {
            length = Length::Short;
            ++p;
        } else if (*p == 'l') {
            length = Length::Long;
            ++p;
        } else if (*p == 'j') {
            length = Length::Max;
            ++p;
        } else if (*p == 'z') {
            length = Length::Size;
            ++p;
        } else if (*p == 't') {
            length = Length::Ptrdiff;
            ++p;
        } else if (*p == 'L') {
            length = Length::LongDouble;
            ++p;
        }
        const char conversion = *p;
        if (!conversion) {
            out.append(spec, n);
            break;
        }
        ++p;

        switch (conversion) {
        case '%': out.push_back('%'); continue;
        case '@':
            put('s');
            spec[n] = 0;
            stbAppend(out, spec, objectText(va_arg(ap, GGObject*)));
            continue;
        case 'n': (void)va_arg(ap, void*); continue;
        default: break;
        }

        // Integers of every width are widened to 64 bits and printed with the
        // "ll" form; stb truncates nothing that printf would not.
        const bool isSigned = conversion == 'd' || conversion == 'i';
        const bool isInteger = isSigned || std::strchr("uxXobB", conversion);
        if (isInteger) {
            put('l');
            put('l');
            put(conversion);
            spec[n] = 0;
            if (isSigned) {
                long long value = 0;
                switch (length) {
                case Length::Char: value = static_cast<signed char>(va_arg(ap, int)); break;
                case Length::Short: value = static_cast<short>(va_arg(ap, int)); break;
                case Length::Long: value = va_arg(ap, long); break;
                case Length::LongLong: value = va_arg(ap, long long); break;
                case Length::Max: value = va_arg(ap, intmax_t); break;
                case Length::Size: value = static_cast<long long>(va_arg(ap, size_t)); break;
                case Length::Ptrdiff: value = va_arg(ap, ptrdiff_t); break;
                default: value = va_arg(ap, int); break;
                }
                stbAppend(out, spec, value);
            } else {
                unsigned long long value = 0;
                switch (length) {
                case Length::Char: value = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
                case Length::Short: value = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
                case Length::Long: value = va_arg(ap, unsigned long); break;
                case Length::LongLong: value = va_arg(ap, unsigned long long); break;
                case Length::Max: value = va_arg(ap, uintmax_t); break;
                case Length::Size: value = va_arg(ap, size_t); break;
                case Length::Ptrdiff: value = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
                default: value = va_arg(ap, unsigned); break;
                }
                stbAppend(out, spec, value);
            }
            continue;
        }
        put(conversion);
        spec[n] = 0;
        switch (conversion) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == Length::LongDouble)
                stbAppend(out, spec, static_cast<double>(va_arg(ap, long double)));
            else
                stbAppend(out, spec, va_arg(ap, double));
            break;
        case 'c': stbAppend(out, spec, va_arg(ap, int)); break;
        case 's': {
            const char* text = va_arg(ap, const char*);
            stbAppend(out, spec, text ? text : "(null)");
            break;
        }
        case 'p': stbAppend(out, spec, va_arg(ap, void*)); break;
        default:
            // Not a conversion: print it as written, consuming nothing.
            out.append(spec, n);
            break;
        }
    }
    va_end(ap);
}

void formatAppend(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAppendV(out, format, args);
    va_end(args);
}

std::string formatTextV(const char* format, va_list args)
{
    std::string out;
    formatAppendV(out, format, args);
    return out;
}

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = formatTextV(format, args);
    va_end(args);
    return out;
}
