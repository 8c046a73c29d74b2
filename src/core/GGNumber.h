// GGNumber (an integer or a float in 32 bits) with the shared immortal
// constants that keep small numbers free of allocation, and GGNullObject,
// the one null value containers hold.
#pragma once

#include "core/GGObject.h"

#include <cstdint>

class GGNumber final : public GGObject {
  public:
    enum class Type : int32_t { Integer = 0, Float = 1 };

    // +1 references for readers that hand them straight to a container;
    // cached constants are immortal, so owning one costs nothing.
    static GGNumber* makeInt(int32_t value);
    static GGNumber* makeFloat(float value);
    // Like makeFloat, but integral values from -255 to 255 come from the
    // shared float constants.
    static GGNumber* makeCachedFloat(float value);

    const char* className() const override { return "GGNumber"; }
    int32_t intValue() const override;
    float floatValue() const override;
    uint32_t unsignedValue() const override;
    GGString* stringValue() const override;
    GGString* dump(int indent) const override;

    Type type() const { return m_type; }
    bool isFloat() const { return m_type == Type::Float; }
    bool isInt() const { return m_type == Type::Integer; }

  private:
    GGNumber(int32_t value);
    GGNumber(float value);
    friend GGNumber* sharedIntNumber(int32_t value);
    friend GGNumber* sharedFloatNumber(int32_t value);

    union {
        int32_t i;
        float f;
    } m_value;
    Type m_type;
};

// Shared integer numbers for -255..255, float numbers for the integral
// values -255..255; made on first use, immortal.
GGNumber* sharedIntNumber(int32_t value);
GGNumber* sharedFloatNumber(int32_t value);
constexpr int32_t kCachedNumberLimit = 255;

GGNumber* numberWithInt(int32_t value);
GGNumber* numberWithFloat(float value);

inline bool isNumber(const GGObject* obj) { return obj && obj->baseKind() == kKindNumber; }
inline GGNumber* asNumber(GGObject* obj) { return isNumber(obj) ? static_cast<GGNumber*>(obj) : nullptr; }

class GGNullObject final : public GGObject {
  public:
    const char* className() const override { return "GGNullObject"; }

  private:
    GGNullObject() : GGObject(kKindNullObject) {}
    friend GGNullObject* nullObject();
};

// The one immortal null object.
GGNullObject* nullObject();
inline bool isNull(const GGObject* obj) { return obj && obj->baseKind() == kKindNullObject; }
