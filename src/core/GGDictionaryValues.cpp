// The typed getters and setters of GGDictionary. Strings are read by the
// scalar text rules; numeric getters first resolve a string through the
// dictionary's defines, so data files can use symbolic names for numbers.
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "core/GGValueText.h"

#include <array>
#include <string_view>

namespace {

// The object a string names in the defines, or the string itself.
const GGObject* resolveDefine(const GGDictionary* defines, const GGString* text)
{
    // The defines are searched by the string's own text; with no defines or no match the string
    // itself is returned, so its own text is then converted.
    if (defines) {
        if (const GGObject* defined = defines->objectFor(text))
            return defined;
    }
    return text;
}

struct BoolWord {
    std::string_view word;
    bool value;
};

// Only these eight exact spellings are matched as words; a mixed-case spelling such as "Yes" falls
// through to the numeric reading of the text.
constexpr std::array kBoolWords{
    BoolWord{"yes", true}, BoolWord{"true", true},   BoolWord{"YES", true}, BoolWord{"TRUE", true},
    BoolWord{"no", false}, BoolWord{"false", false}, BoolWord{"NO", false}, BoolWord{"FALSE", false},
};

} // namespace

// A number converts directly, while a string is first resolved through the defines and then
// converted by whatever object it names. Any other kind of value, and a null key, which objectFor
// answers with null, give the fallback.
int32_t GGDictionary::getInt(const char* key, int32_t fallback) const
{
    const GGObject* value = objectFor(key);
    if (isNumber(value))
        return value->intValue();
    if (isString(value))
        return resolveDefine(m_defines.get(), static_cast<const GGString*>(value))->intValue();
    return fallback;
}

float GGDictionary::getFloat(const char* key, float fallback) const
{
    const GGObject* value = objectFor(key);
    if (isNumber(value))
        return value->floatValue();
    if (isString(value))
        return resolveDefine(m_defines.get(), static_cast<const GGString*>(value))->floatValue();
    return fallback;
}

// Unlike getInt, strings are not resolved through the defines here; the word list is tried first,
// so "2" reaches the numeric reading and gives true.
bool GGDictionary::getBool(const char* key, bool fallback) const
{
    const GGObject* value = objectFor(key);
    if (isNumber(value))
        return value->intValue() != 0;
    if (!isString(value))
        return fallback;
    const GGString* text = static_cast<const GGString*>(value);
    for (const BoolWord& word : kBoolWords) {
        if (text->view() == word.word)
            return word.value;
    }
    return text->intValue() != 0;
}

// A number is given back as its string form; arrays, dictionaries and other kinds give the
// fallback.
GGString* GGDictionary::getString(const char* key, GGString* fallback) const
{
    GGObject* value = objectFor(key);
    if (GGNumber* number = asNumber(value))
        return number->stringValue();
    if (GGString* text = asString(value))
        return text;
    return fallback;
}

GGPoint GGDictionary::getPoint(const char* key, GGPoint fallback) const
{
    const GGObject* value = objectFor(key);
    if (isPointObject(value))
        return static_cast<const GGPointObject*>(value)->point();
    if (isString(value)) {
        GGPoint point;
        // Text that scanPoint cannot parse gives the fallback, not zeros.
        return scanPoint(static_cast<const GGString*>(value)->text(), &point) ? point : fallback;
    }
    return fallback;
}

GGRect GGDictionary::getRect(const char* key, GGRect fallback) const
{
    const GGObject* value = objectFor(key);
    if (isRectObject(value))
        return static_cast<const GGRectObject*>(value)->rect();
    if (isString(value)) {
        // Unlike points, a rectangle text that does not parse reads as zeros.
        GGRect rect;
        return scanRect(static_cast<const GGString*>(value)->text(), &rect) ? rect : GGRect{};
    }
    return fallback;
}

GGColor GGDictionary::getColor(const char* key, GGColor fallback) const
{
    const GGObject* value = objectFor(key);
    // A number is taken as a packed colour: its int value is reinterpreted as unsigned and
    // unpacked by colorFromInt.
    if (isNumber(value))
        return colorFromInt(static_cast<uint32_t>(value->intValue()));
    if (isString(value)) {
        GGColor color;
        // Text that does not parse gives opaque black rather than the fallback.
        return scanColor(static_cast<const GGString*>(value)->text(), &color) ? color : GGColor{0, 0, 0, 1};
    }
    return fallback;
}

GGArray* GGDictionary::getArray(const char* key, GGArray* fallback) const
{
    GGArray* value = asArray(objectFor(key));
    return value ? value : fallback;
}

GGDictionary* GGDictionary::getDictionary(const char* key, GGDictionary* fallback) const
{
    GGDictionary* value = asDictionary(objectFor(key));
    return value ? value : fallback;
}

void GGDictionary::setInt(const char* key, int32_t value)
{
    // A null key stores nothing; setObjectOwned takes over the new number's creation reference,
    // replacing any value already under the key.
    if (key)
        setObjectOwned(std::string_view(key), GGNumber::makeInt(value));
}

void GGDictionary::setFloat(const char* key, float value)
{
    if (key)
        setObjectOwned(std::string_view(key), GGNumber::makeFloat(value));
}

void GGDictionary::setPoint(const char* key, GGPoint point)
{
    if (key)
        setObjectOwned(std::string_view(key), GGPointObject::make(point));
}

GGPoint GGDictionary::pointValue(GGPoint) const
{
    // The fallback is ignored: a missing "x" or "y" reads as 0 through getInt, and fractional
    // values are truncated to int before becoming float.
    return {static_cast<float>(getInt("x", 0)), static_cast<float>(getInt("y", 0))};
}

GGPoint GGDictionary::sizeValue() const
{
    return {static_cast<float>(getInt("w", 0)), static_cast<float>(getInt("h", 0))};
}

GGRect GGDictionary::rectValue() const
{
    const GGPoint origin = pointValue({});
    const GGPoint size = sizeValue();
    // The last two fields are the far corner, not the size: x 10, y 20, w 30, h 40 gives {10, 20,
    // 40, 60}.
    return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
}
