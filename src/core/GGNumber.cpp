// GGNumber and its shared constants, and the null object. Small integers and
// integral floats are immortal and shared so that numbers read from scripts
// and data files cost no allocation.
#include "core/GGNumber.h"

#include "core/GGNumberConvert.h"
#include "core/GGString.h"

#include <array>

namespace {

constexpr size_t kCacheSize = 2 * kCachedNumberLimit + 1;

// The immortal shared values. Constant-initialised and filled on first use,
// so a static initialiser elsewhere that asks for one early still gets the
// object everyone else will see.
struct SharedValues {
    std::array<GGNumber*, kCacheSize> ints{};
    std::array<GGNumber*, kCacheSize> floats{};
    GGNullObject* null = nullptr;
};

constinit SharedValues g_sharedValues;

size_t cacheSlot(int32_t value) { return static_cast<size_t>(value + kCachedNumberLimit); }

bool inCacheRange(int32_t value) { return value >= -kCachedNumberLimit && value <= kCachedNumberLimit; }

// The most used constants already exist when main starts, so their first
// use never allocates.
struct SharedValuesMadeEarly {
    SharedValuesMadeEarly()
    {
        for (int32_t value : {0, 1, -1}) {
            sharedIntNumber(value);
            sharedFloatNumber(value);
        }
        nullObject();
    }
} g_sharedValuesMadeEarly;

} // namespace

GGNumber::GGNumber(int32_t value) : GGObject(kKindNumber), m_type(Type::Integer) { m_value.i = value; }

GGNumber::GGNumber(float value) : GGObject(kKindNumber), m_type(Type::Float) { m_value.f = value; }

GGNumber* sharedIntNumber(int32_t value)
{
    if (!inCacheRange(value))
        return nullptr;
    GGNumber*& slot = g_sharedValues.ints[cacheSlot(value)];
    if (!slot) {
        slot = new GGNumber(value);
        slot->makeImmortal();
    }
    return slot;
}

GGNumber* sharedFloatNumber(int32_t value)
{
    if (!inCacheRange(value))
        return nullptr;
    GGNumber*& slot = g_sharedValues.floats[cacheSlot(value)];
    if (!slot) {
        slot = new GGNumber(static_cast<float>(value));
        slot->makeImmortal();
    }
    return slot;
}

GGNumber* GGNumber::makeInt(int32_t value)
{
    if (inCacheRange(value))
        return sharedIntNumber(value);
    return new GGNumber(value);
}

GGNumber* GGNumber::makeFloat(float value) { return new GGNumber(value); }

GGNumber* GGNumber::makeCachedFloat(float value)
{
    if (value >= -kCachedNumberLimit && value <= kCachedNumberLimit) {
        const int32_t whole = static_cast<int32_t>(value);
        if (static_cast<float>(whole) == value)
            return sharedFloatNumber(whole);
    }
    return new GGNumber(value);
}

int32_t GGNumber::intValue() const { return m_type == Type::Integer ? m_value.i : truncateToInt(m_value.f); }

float GGNumber::floatValue() const
{
    return m_type == Type::Integer ? static_cast<float>(m_value.i) : m_value.f;
}

uint32_t GGNumber::unsignedValue() const { return static_cast<uint32_t>(intValue()); }

GGString* GGNumber::stringValue() const
{
    return m_type == Type::Integer ? stringWithFormat("%d", m_value.i)
                                   : stringWithFormat("%g", static_cast<double>(m_value.f));
}

GGString* GGNumber::dump(int) const { return stringValue(); }

GGNumber* numberWithInt(int32_t value)
{
    GGNumber* number = GGNumber::makeInt(value);
    return number->isImmortal() ? number : madeByFactory(number);
}

GGNumber* numberWithFloat(float value) { return madeByFactory(GGNumber::makeFloat(value)); }

GGNullObject* nullObject()
{
    if (!g_sharedValues.null) {
        g_sharedValues.null = new GGNullObject;
        g_sharedValues.null->makeImmortal();
    }
    return g_sharedValues.null;
}
